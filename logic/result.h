#pragma once

#include <QString>

// What came of an operation that may fail: done, or the way it failed and why, in the player's
// words. Every operation of logic/ that can fail answers with one; only the 16-bit number rules
// raise the game's run-time error instead.
class Result {
public:
    enum class Kind {
        Done,
        Missing,   // there is no file of that name
        Denied,    // the system does not let the player open it
        NotAFile,  // a pipe, a device, a folder or a link where a regular file belongs
        TooLarge,  // more than the game reads of such a file
        Busy,      // another game holds the table now: the entry is kept and tried again
        NotKept,   // a damaged file could not be kept, so it was not replaced
        Outranked, // entries filed meanwhile by another game left it no place
        Failed,    // anything else the system refused
    };

    Result() = default;
    static Result failed(Kind kind, const QString &reason) { return Result(kind, reason); }

    bool isDone() const { return kind_ == Kind::Done; }
    Kind kind() const { return kind_; }
    const QString &reason() const { return reason_; }

private:
    Result(Kind kind, const QString &reason) : kind_(kind), reason_(reason) {}

    Kind kind_ = Kind::Done;
    QString reason_;
};
