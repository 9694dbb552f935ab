/*
 * Linking, reading, writing and creating files report failure through errno, which fileFailure()
 * and failed() turn into a message or a Result; it has to be picked up before another call
 * overwrites it. linkFile(), readSome() and writeAll() first check a variable that the fault
 * objects set and clear, and while it is set they fail without touching the file.
 */
#include "logic/systemfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>

namespace {
// The error every write fails with while a WriteFault lives; 0 for none.
int injectedWriteError = 0;
// The same for reads.
int injectedReadError = 0;
bool hardLinksMissing = false;
} // namespace

int linkFile(const char *from, const char *to) {
    if (hardLinksMissing) {
        errno = EPERM;
        return -1;
    }
    return ::link(from, to);
}

// A single call with no retry: a short count, 0 at the end of the file and EINTR all reach the
// caller.
ssize_t readSome(int fd, char *into, size_t count) {
    if (injectedReadError) {
        errno = injectedReadError;
        return -1;
    }
    return ::read(fd, into, count);
}

bool writeAll(int fd, const QByteArray &bytes, off_t offset) {
    if (injectedWriteError) {
        errno = injectedWriteError;
        return false;
    }
    for (qsizetype done = 0; done < bytes.size();) {
        const char *from = bytes.constData() + done;
        const size_t count = size_t(bytes.size() - done);
        // A write may take only part of the bytes: at offset 100, after 30 bytes, the next
        // pwrite() starts at 130. write() moves the file position itself.
        const ssize_t written =
            offset < 0 ? ::write(fd, from, count) : ::pwrite(fd, from, count, offset + done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO; // never for a file, but it would be no success either
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QByteArray createTemporary(const QString &target, Descriptor *file, mode_t mode) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QFileInfo info(target);
    const QByteArray stem =
        QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + u'.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray path = stem;
        // sizeof counts the closing NUL, so taking 1 off leaves the 62 characters to draw from.
        for (int i = 0; i < 6; ++i)
            path += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        Descriptor made(
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        // Move assignment swaps the descriptors, so one that *file held before is closed when made
        // goes.
        if (made.isOpen()) {
            *file = std::move(made);
            return path;
        }
        // Only a taken name is worth another draw: a missing folder or refused access would fail
        // the same way again.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void syncFolder(const QString &folder) {
    const Descriptor dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        fsync(dir.get());
}

QString fileFailure(int error, FileStep step) {
    QString why;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
        why = QCoreApplication::translate("Files", "ディスクの空きが足りないか、資源が足りません");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        why = QCoreApplication::translate("Files", "アクセスが許可されていません");
        break;
    default:
        // Only here does the step matter: EACCES reads the same for an open and a write.
        why = step == FileStep::Open ? QCoreApplication::translate("Files", "開けませんでした")
              : step == FileStep::Read
                  ? QCoreApplication::translate("Files", "読み込めませんでした")
                  : QCoreApplication::translate("Files", "書き込めませんでした");
        break;
    }
    return why + QStringLiteral(": ") + qt_error_string(error);
}

Result failed(int error, FileStep step) {
    return Result::failed(Result::Kind::Failed, fileFailure(error, step));
}

WriteFault::WriteFault(int error) {
    injectedWriteError = error;
}

WriteFault::~WriteFault() {
    // Goes back to no fault, not to an earlier value, so faults of one kind must not be nested.
    injectedWriteError = 0;
}

ReadFault::ReadFault(int error) {
    injectedReadError = error;
}

ReadFault::~ReadFault() {
    injectedReadError = 0;
}

NoHardLinks::NoHardLinks() {
    hardLinksMissing = true;
}

NoHardLinks::~NoHardLinks() {
    hardLinksMissing = false;
}
