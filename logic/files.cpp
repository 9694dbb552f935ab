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
        if (error == EACCES || error == EPERM)
            return Result::failed(Result::Kind::Denied, fileFailure(error, FileStep::Open));
        return error == EISDIR ? notAFile() : failed(error, FileStep::Open);
    }
    struct stat status;
    if (fstat(opened.get(), &status) != 0)
        return failed(errno, FileStep::Open);
    if (!S_ISREG(status.st_mode))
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
// The new bytes go over the old ones padded with spaces to the old length, and only then is the
// file cut to them: killed before the cut, it reads as the new table followed by blanks, which a
// reader takes for no more than the table, so the next save needs no backup to repair it.
Result rewriteInPlace(const QByteArray &path, const QByteArray &bytes) {
    Descriptor file;
    if (Result opened = openRegularFile(path, O_WRONLY, &file); !opened.isDone())
        return opened;
    struct stat status;
    if (fstat(file.get(), &status) != 0)
        return failed(errno, FileStep::Open);
    // The room is reserved without growing the file: grown, it would end in NUL bytes until
    // written.
    if (fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 && errno != EOPNOTSUPP)
        return failed(errno, FileStep::Write);
    QByteArray padded = bytes;
    if (padded.size() < status.st_size)
        padded.append(QByteArray(qsizetype(status.st_size) - padded.size(), ' '));
    if (!writeAll(file.get(), padded, 0) || fsync(file.get()) != 0 ||
        ftruncate(file.get(), bytes.size()) != 0 || fsync(file.get()) != 0 || !file.close())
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

// Renames without replacing what may have taken the name meanwhile; 0 or -1 with errno set. A
// file system that cannot rename so (FAT through FUSE) gives the file a second name instead.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (linkFile(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // Neither: the name is checked first, the best such a file system allows.
    struct stat taken;
    if (::lstat(to.constData(), &taken) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

// A copy of the file under the backup name, for a file system without hard links (FAT): on the
// disk whole before it takes the name, so that a kill at any point leaves the table as it was
// and at most a temporary file, which the next start removes.
int copyTo(const QString &name, const QByteArray &path, const QByteArray &backupPath, mode_t mode) {
    Descriptor source;
    if (const Result opened = openRegularFile(path, O_RDONLY, &source); !opened.isDone())
        return errno ? errno : EIO;
    Descriptor copy;
    const QByteArray temporary = createTemporary(name, &copy, 0600);
    if (temporary.isEmpty())
        return errno;
    int error = 0;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = readSome(source.get(), chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        if (!writeAll(copy.get(), chunk.left(got))) {
            error = errno;
            break;
        }
    }
    // The old file's mode where the file system keeps modes; FAT through FUSE has none to set.
    if (error == 0 && fchmod(copy.get(), mode) != 0 && errno != ENOSYS && errno != EPERM &&
        errno != EOPNOTSUPP)
        error = errno;
    if (error == 0 && (fsync(copy.get()) != 0 || !copy.close() ||
                       renameWithoutReplacing(temporary, backupPath) != 0))
        error = errno;
    if (error)
        ::unlink(temporary.constData());
    return error;
}

// Keeps the file under the first free backup name: a second name for it needs no room on the
// disk and cannot be cut short as a copy can. A backup is never replaced; whatever stands
// under a backup name, file or not, is left alone.
Result keep(const QString &name, const QByteArray &path, const struct stat &old) {
    for (int i = 0; i < MaxBackups; ++i) {
        const QByteArray backupPath = QFile::encodeName(backupName(name, i));
        if (holdsAlready(backupPath, old, path))
            return {};
        if (linkFile(path.constData(), backupPath.constData()) == 0)
            return {};
        int error = errno;
        if (error == EEXIST)
            continue;
        // No second name here (FAT, a link to another disk): a copy, the old file left in place.
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV ||
            error == EMLINK) {
            error = copyTo(name, path, backupPath, old.st_mode & 07777);
            if (error == 0)
                return {};
            if (error == EEXIST)
                continue;
        }
        return Result::failed(Result::Kind::NotKept, fileFailure(error, FileStep::Write));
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
        const ssize_t got = readSome(file.get(), read.data() + start, size_t(read.size() - start));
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

Result mayFollowLink(const QString &name) {
    const QByteArray path = QFile::encodeName(name);
    struct stat link;
    if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode) ||
        link.st_uid == ::geteuid())
        return {};
    struct stat folder;
    const QByteArray folderPath = QFile::encodeName(QFileInfo(name).path());
    if (::stat(folderPath.constData(), &folder) == 0 && folder.st_uid == ::geteuid() &&
        (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return {};
    return Result::failed(
        Result::Kind::NotAFile,
        QCoreApplication::translate(
            "Files", "ほかのユーザーが作ったリンクなので、その先のファイルは使いません"));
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
    if (Result followed = mayFollowLink(name); !followed.isDone())
        return followed;
    const QString target = resolvedPath(name);
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat old;
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failed(errno, FileStep::Open); // a file there that cannot be looked at is no gap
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

namespace {
// The files of the folder named by a stem and six ASCII letters or digits, as createTemporary
// makes them, that are regular files of the player's own: a name alike that someone else put in
// a folder others may write is never the game's. Told apart by hand: a regular expression would
// bring PCRE2 into the game for this alone.
QStringList ownFilesNamed(const QString &stemPath) {
    const QFileInfo stemInfo(stemPath);
    const QString stem = stemInfo.fileName();
    const auto hasTheForm = [&stem](const QString &entry) {
        return entry.size() == stem.size() + 6 && entry.startsWith(stem) &&
               std::all_of(entry.begin() + stem.size(), entry.end(),
                           [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    };
    const QDir folder = stemInfo.dir();
    QStringList found;
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!hasTheForm(entry))
            continue;
        const QString path = folder.filePath(entry);
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid())
            found << path;
    }
    return found;
}

QString leftUnsavedStem(const QString &name) {
    return name + QStringLiteral(".unsaved.");
}
} // namespace

void removeStaleTemporaryFiles(const QString &name) {
    QStringList targets = {name};
    if (const QString resolved = resolvedPath(name);
        resolved != name && mayFollowLink(name).isDone())
        targets << resolved;
    for (const QString &target : std::as_const(targets))
        for (const QString &path : ownFilesNamed(temporaryStem(target)))
            QFile::remove(path);
}

QStringList leftUnsavedFiles(const QString &name) {
    return ownFilesNamed(leftUnsavedStem(name));
}

Result writeLeftUnsaved(const QString &name, const QByteArray &bytes, QString *path) {
    Descriptor file;
    const QByteArray temporary = createTemporary(name, &file, 0600);
    if (temporary.isEmpty())
        return failed(errno, FileStep::Open);
    if (!writeAll(file.get(), bytes) || fsync(file.get()) != 0 || !file.close()) {
        const Result why = failed(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return why;
    }
    // The temporary's own six letters name it, so that no two games take one name.
    const QByteArray made = QFile::encodeName(leftUnsavedStem(name)) + temporary.right(6);
    if (renameWithoutReplacing(temporary, made) != 0) {
        const Result why = failed(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return why;
    }
    syncFolder(QFileInfo(name).path());
    *path = QFile::decodeName(made);
    return {};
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
