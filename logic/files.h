#pragma once

#include "logic/result.h"

#include <QByteArray>
#include <QString>

// The game's files, named relative to the current directory. Nothing here can wait: every file
// is opened without waiting and checked on the descriptor itself, so that a pipe, a device or a
// folder where a regular file belongs is refused at once, and the lock is only ever tried.

// Reads at most maxBytes from the start of a regular file (a symbolic link to one is followed).
// Missing, NotAFile or Failed, with the reason, for anything else.
Result readFilePrefix(const QString &name, qsizetype maxBytes, QByteArray *bytes);

// Whether a symbolic link of this name may be followed, judged as the kernel's
// protected_symlinks would: it is the player's own, or it lies in a folder that the player alone
// may write. In a folder others may write, a link someone else put there could send a save over
// any file of the player's. Done for a name that is no link; NotAFile with the reason otherwise.
Result mayFollowLink(const QString &name);

// The file a name stands for: itself, or where a symbolic link of that name points, whether or
// not that file exists yet.
QString resolvedPath(const QString &name);

// Replaces a file with the bytes through a temporary file beside the file itself (beside the
// file a symbolic link names, which is the one replaced), renamed over it only once every write
// and the flush to the disk succeeded; the folder is synced after the rename. The new file keeps
// the old one's permissions where they let its owner read and write it, else it gets 0644 less
// the umask. Where the folder allows no new file but the file may be written, it is rewritten
// in place, its room reserved first. With keepOld, the old file is first kept under the first
// free backup name (backupName(name, 0), then 1, ...), unless one of them holds it already;
// NotKept if it cannot be. On failure the old file is whole and no temporary file is left.
Result replaceFile(const QString &name, const QByteArray &bytes, bool keepOld = false);

// The backup names of a file: "name.bak", then "name.bak.1" up to MaxBackups - 1.
constexpr int MaxBackups = 10;
QString backupName(const QString &name, int index);

// Removes the temporary files that replaceFile leaves for the name when it is killed half-way,
// beside the name and beside the file a link of that name points to.
void removeStaleTemporaryFiles(const QString &name);

// Entries a game could not save before it ended wait in files of their own beside the table,
// "name.unsaved." and six letters or digits, each written whole and never changed: a game that
// ends while another holds the lock writes one without it, and no two games write the same.
// The ones in the folder of the name that the player made (regular files of the player's own),
// by path.
QStringList leftUnsavedFiles(const QString &name);
// Writes a new one with the bytes, on the disk before it takes its name; its path in *path.
Result writeLeftUnsaved(const QString &name, const QByteArray &bytes, QString *path);

// The lock of the folder that holds a file, taken at once or not at all: one game at a time
// reads and replaces the table. It is the folder's own lock (flock on the folder), so no file of
// its own can be damaged, left behind or put in its way, and the system lets it go when the
// game that held it ends, however it ends.
class FolderLock {
public:
    // Tries to take the lock of the folder where the file the name stands for lies.
    explicit FolderLock(const QString &name);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Done while held; Busy while another game holds it; Failed where it cannot be taken.
    const Result &result() const { return result_; }

private:
    int fd_ = -1;
    Result result_;
};
