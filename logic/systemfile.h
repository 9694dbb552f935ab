#pragma once

#include "logic/result.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// The system calls under the game's files: the table's saves and the player's folder.

// A file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor &&other) : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes now; false (with errno set) where the system reports a late write error.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Writes every byte, at the offset given or else where the file stands; false with errno set.
bool writeAll(int fd, const QByteArray &bytes, off_t offset = -1);

// Gives a file a second name, as link(2) does.
int linkFile(const char *from, const char *to);

// Reads what is there, up to count bytes, as read(2) does.
ssize_t readSome(int fd, char *into, size_t count);

// Makes "folder/.name.XXXXXX" beside the target for writing, with the permissions given (less
// the umask); its path, or empty with errno set. A name taken by anything, a link too, is never
// opened: only a new one.
QByteArray createTemporary(const QString &target, Descriptor *file, mode_t mode = 0666);

// Syncs a folder after a rename in it; one that cannot be synced is let be.
void syncFolder(const QString &folder);

enum class FileStep { Open, Read, Write };

// Why a file operation failed: in Japanese for the player, then the system's own words.
QString fileFailure(int error, FileStep step);
// The system's error as the Result that logic/ answers with: Failed, with that reason.
Result failed(int error, FileStep step);

// Test seam: while one lives, every write to a file fails with the error given (ENOSPC for a
// full disk, EIO for a broken drive).
class WriteFault {
public:
    explicit WriteFault(int error);
    ~WriteFault();
    WriteFault(const WriteFault &) = delete;
    WriteFault &operator=(const WriteFault &) = delete;
};

// Test seam: while one lives, every read of a file fails with the error given (EIO for a
// broken drive).
class ReadFault {
public:
    explicit ReadFault(int error);
    ~ReadFault();
    ReadFault(const ReadFault &) = delete;
    ReadFault &operator=(const ReadFault &) = delete;
};

// Test seam: while one lives, the file system has no hard links, as FAT: every link fails with
// EPERM.
class NoHardLinks {
public:
    NoHardLinks();
    ~NoHardLinks();
    NoHardLinks(const NoHardLinks &) = delete;
    NoHardLinks &operator=(const NoHardLinks &) = delete;
};
