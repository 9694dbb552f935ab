#pragma once

#include <QString>
#include <stdexcept>

// A fault that no handler deals with: the application shows its message and ends. Every
// other failure of logic/ is a Result.
class RuntimeError : public std::runtime_error {
public:
    // The 16-bit number rules' one error: a result outside -32768..32767.
    enum Code { Overflow = 6 };

    explicit RuntimeError(Code code, const QString &detail = {});

    Code code() const { return code_; }
    QString message() const; // the Japanese text the player is shown

private:
    Code code_;
    QString detail_;
};
