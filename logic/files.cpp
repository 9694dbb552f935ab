#include "logic/files.h"

#include "logic/systemfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
Result failed(int error, FileStep step) {
    return Result::failed(Result::Kind::Failed, fileFailure(error, step));
}

Result notAFile() {
    return Result::failed(Result::Kind::NotAFile,
                          QCoreApplication::translate("Files", "普通のファイルではありません"));
}

// Opens an existing regular file. Without O_NONBLOCK a pipe would wait for its other end;
// what was opened is checked on the descriptor itself, so nothing can be swapped in between.
Result openRegularFile(const QByteArray &path, int flags, Descriptor *file) {
    Descriptor opened(::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen()) {
        const int error = errno;
        if (error == ENOENT)
            return Result::failed(Result::Kind::Missing, fileFailure(error, FileStep::Open));
        return error == EISDIR ? notAFile() : failed(error, FileStep::Open);
    }
    struct stat status;
    if (fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return notAFile();
    *file = std::move(opened);
    return {};
}

// The temporary files of a file: ".name." and six letters or digits, in the file's folder.
QString temporaryStem(const QString &target) {
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + u'.';
}

// Rewrites a file where it is, for a folder that takes no new file. Its room is reserved
// before the first byte changes, so that a full disk leaves it as it was.
Result rewriteInPlace(const QByteArray &path, const QByteArray &bytes) {
    Descriptor file;
    if (Result opened = openRegularFile(path, O_WRONLY, &file); !opened.isDone())
        return opened;
    if (fallocate(file.get(), 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP)
        return failed(errno, FileStep::Write);
    if (!writeAll(file.get(), bytes, 0) || ftruncate(file.get(), bytes.size()) != 0 ||
        fsync(file.get()) != 0 || !file.close())
        return failed(errno, FileStep::Write);
    return {};
}

// Whether a backup holds the file already: the same file by a second name, or the same bytes.
bool holdsAlready(const QByteArray &backupPath, const struct stat &old, const QByteArray &oldPath) {
    struct stat kept;
    if (::lstat(backupPath.constData(), &kept) != 0 || !S_ISREG(kept.st_mode))
        return false;
    if (kept.st_dev == old.st_dev && kept.st_ino == old.st_ino)
        return true;
    constexpr qsizetype Compared = 1 << 20; // a damaged table larger than that is kept anew
    if (kept.st_size != old.st_size || old.st_size > Compared)
        return false;
    QByteArray a, b;
    return readFilePrefix(QFile::decodeName(backupPath), Compared, &a).isDone() &&
           readFilePrefix(QFile::decodeName(oldPath), Compared, &b).isDone() && a == b;
}

// Keeps the file under the first free backup name: a second name for it needs no room on the
// disk and cannot be cut short as a copy can. A backup is never replaced; whatever stands
// under a backup name, file or not, is left alone.
Result keep(const QString &name, const QByteArray &path, const struct stat &old) {
    for (int i = 0; i < MaxBackups; ++i) {
        const QByteArray backupPath = QFile::encodeName(backupName(name, i));
        if (holdsAlready(backupPath, old, path))
            return {};
        if (::link(path.constData(), backupPath.constData()) == 0)
            return {};
        if (errno == EEXIST)
            continue;
        // File systems without hard links, such as FAT: the file itself moves to the backup
        // name, where no entry stands.
        if ((errno == EPERM || errno == EOPNOTSUPP) &&
            ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, backupPath.constData(),
                        RENAME_NOREPLACE) == 0)
            return {};
        return Result::failed(Result::Kind::NotKept, fileFailure(errno, FileStep::Write));
    }
    return Result::failed(
        Result::Kind::NotKept,
        QCoreApplication::translate("Files", "残しておけるのは「%1」から「%2」までの %3 つです")
            .arg(backupName(name, 0), backupName(name, MaxBackups - 1))
            .arg(MaxBackups));
}

// The permissions of a new file: the old file's where its owner may read and write it.
mode_t modeFor(bool exists, const struct stat &old) {
    if (exists && (old.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR))
        return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}
} // namespace

Result readFilePrefix(const QString &name, qsizetype maxBytes, QByteArray *bytes) {
    Descriptor file;
    if (Result opened = openRegularFile(QFile::encodeName(name), O_RDONLY, &file); !opened.isDone())
        return opened;
    constexpr qsizetype Chunk = 1 << 16;
    QByteArray read;
    while (read.size() < maxBytes) {
        const qsizetype start = read.size();
        read.resize(start + qMin(Chunk, maxBytes - start));
        const ssize_t got = ::read(file.get(), read.data() + start, size_t(read.size() - start));
        if (got < 0 && errno == EINTR) {
            read.resize(start);
            continue;
        }
        if (got < 0)
            return failed(errno, FileStep::Read);
        read.resize(start + got);
        if (got == 0)
            break;
    }
    *bytes = read;
    return {};
}

QString resolvedPath(const QString &name) {
    const QFileInfo info(name);
    if (!info.isSymLink())
        return name;
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

QString backupName(const QString &name, int index) {
    return name + QStringLiteral(".bak") + (index > 0 ? u'.' + QString::number(index) : QString());
}

Result replaceFile(const QString &name, const QByteArray &bytes, bool keepOld) {
    const QString target = resolvedPath(name);
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat old;
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return notAFile(); // a device, a pipe or a folder is never replaced

    Descriptor file;
    const QByteArray temporary = createTemporary(target, &file, 0644);
    if (temporary.isEmpty()) {
        const int error = errno;
        const bool mayNotCreate = error == EACCES || error == EPERM || error == EROFS;
        if (!mayNotCreate || !exists)
            return failed(error, FileStep::Open);
        // Where no new file may be made, there is no room for a backup either.
        return keepOld ? Result::failed(Result::Kind::NotKept, fileFailure(error, FileStep::Open))
                       : rewriteInPlace(targetPath, bytes);
    }
    fchmod(file.get(), modeFor(exists, old));
    if (!writeAll(file.get(), bytes) || fsync(file.get()) != 0 || !file.close()) {
        const Result why = failed(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return why;
    }
    struct stat now;
    if (::lstat(targetPath.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        ::unlink(temporary.constData());
        return notAFile();
    }
    if (keepOld && exists) {
        if (Result kept = keep(name, targetPath, old); !kept.isDone()) {
            ::unlink(temporary.constData());
            return kept;
        }
    }
    if (::rename(temporary.constData(), targetPath.constData()) != 0) {
        const Result why = failed(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return why;
    }
    syncFolder(QFileInfo(target).path());
    return {};
}

void removeStaleTemporaryFiles(const QString &name) {
    const QString targets[] = {name, resolvedPath(name)};
    for (const QString &target : targets) {
        // The names createTemporary makes: the stem and six ASCII letters or digits. Told apart
        // by hand: a regular expression would bring PCRE2 into the game for this alone.
        const QFileInfo stemInfo(temporaryStem(target));
        const QString stem = stemInfo.fileName();
        const auto isTemporary = [&stem](const QString &entry) {
            return entry.size() == stem.size() + 6 && entry.startsWith(stem) &&
                   std::all_of(entry.begin() + stem.size(), entry.end(),
                               [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
        };
        const QDir folder = stemInfo.dir();
        for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            if (isTemporary(entry))
                QFile::remove(folder.filePath(entry));
    }
}

FolderLock::FolderLock(const QString &name) {
    const QString folder = QFileInfo(resolvedPath(name)).path();
    fd_ = ::open(QFile::encodeName(folder).constData(),
                 O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        result_ = failed(errno, FileStep::Open);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
        return;
    const int error = errno;
    result_ = error == EWOULDBLOCK
                  ? Result::failed(Result::Kind::Busy,
                                   QCoreApplication::translate(
                                       "Files", "ほかのゲームが得点表を保存しています"))
                  : failed(error, FileStep::Open);
    ::close(std::exchange(fd_, -1));
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing lets the lock go
}
