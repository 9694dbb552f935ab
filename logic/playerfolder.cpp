#include "logic/playerfolder.h"

#include "logic/files.h"
#include "logic/systemfile.h"
#include "logic/tablefile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What the game says of a folder, as the player knows it, that it cannot use, and why.
Result refused(const QString &folder, const QString &reason) {
    return Result::failed(
        Result::Kind::Failed,
        QCoreApplication::translate(
            "PlayerFolder", "ゲームのフォルダー「%1」を使えないので、ゲームを始められません。\n%2")
            .arg(folder, reason));
}

// The files the game opens besides its table, kept as the installed game has them.
// The help text comes in each language the game is translated into.
const QStringList InstalledFiles = {QStringLiteral("ガルトラン.txt"),
                                    QStringLiteral("Garutoran-en.txt"),
                                    QStringLiteral("bakyun.wav"), QStringLiteral("po.wav")};
// Where a start makes sure that a new file can be written, as a save of the table needs.
const QString WriteTest = QStringLiteral("write-test");
// As large as the game reads a sound.
constexpr qsizetype MaxShippedBytes = 16 << 20;

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

bool isFolder(const QByteArray &path) {
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Makes a folder and those above it that are missing, as the XDG rules ask, for the player
// alone. NotAFile where something else stands in the way, Failed for any other refusal.
Result makeFolder(const QByteArray &path) {
    if (isFolder(path))
        return {};
    if (::mkdir(path.constData(), 0700) == 0)
        return {};
    if (errno == ENOENT) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash > 0) {
            if (const Result above = makeFolder(path.left(slash)); !above.isDone())
                return above;
            if (::mkdir(path.constData(), 0700) == 0)
                return {};
        }
    }
    // Another start may have made it meanwhile; anything else in its place is no folder.
    const int error = errno;
    if (error == EEXIST && isFolder(path))
        return {};
    if (error == EEXIST || error == ENOTDIR)
        return Result::failed(
            Result::Kind::NotAFile,
            QCoreApplication::translate("PlayerFolder",
                                        "その場所にフォルダーでないものがあります（%1）。")
                .arg(qt_error_string(ENOTDIR)));
    return Result::failed(
        Result::Kind::Failed,
        QCoreApplication::translate("PlayerFolder", "フォルダーを作れませんでした（%1）。")
            .arg(fileFailure(error, FileStep::Write)));
}

// Waits for the folder's lock, held by another start preparing it; false when it is still held
// after the wait (a game saving its table, or one stopped in its save). A file system without
// locks orders no starts, and stops none.
bool lockFolder(int folder, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (deadline.hasExpired())
            return false;
        ::usleep(2000);
    }
    return true;
}

// Whether the file holds exactly these bytes.
bool holds(const QString &path, const QByteArray &bytes) {
    QByteArray found;
    return readFilePrefix(path, bytes.size() + 1, &found).isDone() && found == bytes;
}

// Writes the bytes under the name through a temporary file beside it, so that a full disk
// leaves no half file; Failed with the reason. Without `replace`, a file or link that took the
// name meanwhile stays. A durable file is on the disk before it takes the name.
Result put(const QString &path, const QByteArray &bytes, bool replace, bool durable) {
    Descriptor file;
    const QByteArray temporary = createTemporary(path, &file);
    if (temporary.isEmpty())
        return failed(errno, FileStep::Write);
    if (!writeAll(file.get(), bytes) || (durable && fsync(file.get()) != 0) || !file.close()) {
        const Result why = failed(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return why;
    }
    const QByteArray target = encoded(path);
    int error = 0;
    if (replace) {
        if (::rename(temporary.constData(), target.constData()) != 0) {
            error = errno;
            ::unlink(temporary.constData());
        }
    } else if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                           RENAME_NOREPLACE) != 0) {
        error = errno;
        // A file system that cannot rename so gives the file a second name, which never
        // replaces either.
        if (error == EINVAL)
            error = ::link(temporary.constData(), target.constData()) == 0 ? 0 : errno;
        ::unlink(temporary.constData());
        if (error == EEXIST)
            error = 0; // the player's own came meanwhile, and stays
    }
    if (error != 0)
        return failed(error, FileStep::Write);
    if (durable)
        syncFolder(QFileInfo(path).path());
    return {};
}

Result cannotWrite(const QString &folder, const QString &name, const Result &why) {
    return refused(folder, QCoreApplication::translate(
                               "PlayerFolder", "ファイル「%1」を書き込めませんでした（%2）。")
                               .arg(name, why.reason()));
}

Result prepare(const QString &folder, const QString &shipped, int waitMs) {
    if (const Result made = makeFolder(encoded(folder)); !made.isDone())
        return refused(folder, made.reason());
    // The lock is on the folder itself, so that it leaves nothing behind; it goes with the
    // descriptor, before the game starts.
    const Descriptor lock(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.isOpen())
        return refused(folder, QCoreApplication::translate("PlayerFolder",
                                                           "フォルダーを開けませんでした（%1）。")
                                   .arg(fileFailure(errno, FileStep::Open)));
    // Held longer than a start takes, the lock holds this start up no longer: every file
    // below takes its name whole, whoever else writes it. Only the clean-up waits for a start
    // that has the lock, since it would remove what the other start is writing.
    const bool locked = lockFolder(lock.get(), waitMs);
    const QDir here(folder);

    // Only a game saving its table makes temporary files of hyo.txt, which it clears itself:
    // those of the other files are what a start killed half-way left.
    if (locked) {
        for (const QString &name : InstalledFiles)
            removeStaleTemporaryFiles(here.filePath(name));
        removeStaleTemporaryFiles(here.filePath(WriteTest));
    }

    for (const QString &name : QStringList{TableFile} + InstalledFiles) {
        QByteArray bytes;
        const QString from = QDir(shipped).filePath(name);
        if (const Result read = readFilePrefix(from, MaxShippedBytes, &bytes); !read.isDone())
            return refused(folder,
                           QCoreApplication::translate(
                               "PlayerFolder",
                               "インストールされたファイル「%1」を読み込めませんでした（%2）。")
                               .arg(from, read.reason()));
        const QString to = here.filePath(name);
        Result written;
        if (name == TableFile) {
            struct stat status;
            if (::lstat(encoded(to).constData(), &status) != 0)
                written =
                    errno == ENOENT ? put(to, bytes, false, true) : failed(errno, FileStep::Write);
        } else if (!holds(to, bytes)) {
            // Compared at every start, so a copy torn by a crash needs no sync to come right.
            written = put(to, bytes, true, false);
        }
        if (!written.isDone())
            return cannotWrite(folder, name, written);
    }

    // Everything may be in place on a disk that takes nothing more: say so now, not at the
    // first score.
    Descriptor test;
    const QByteArray testPath = createTemporary(here.filePath(WriteTest), &test);
    if (testPath.isEmpty())
        return refused(folder, QCoreApplication::translate(
                                   "PlayerFolder", "新しいファイルを作れませんでした（%1）。")
                                   .arg(fileFailure(errno, FileStep::Write)));
    const bool written = writeAll(test.get(), QByteArrayLiteral("garutoran")) && test.close();
    const int error = errno;
    ::unlink(testPath.constData());
    if (!written)
        return refused(folder, QCoreApplication::translate(
                                   "PlayerFolder", "新しいファイルに書き込めませんでした（%1）。")
                                   .arg(fileFailure(error, FileStep::Write)));

    if (::chdir(encoded(folder).constData()) != 0)
        return refused(folder, QCoreApplication::translate("PlayerFolder",
                                                           "フォルダーに入れませんでした（%1）。")
                                   .arg(fileFailure(errno, FileStep::Open)));
    return {};
}
} // namespace

QString playerFolderLocation() {
    // QStandardPaths takes a relative XDG_DATA_HOME as it is, and no HOME for the root folder.
    if (!QDir::isAbsolutePath(qEnvironmentVariable("XDG_DATA_HOME"))) {
        if (!QDir::isAbsolutePath(qEnvironmentVariable("HOME")))
            return {};
        qunsetenv("XDG_DATA_HOME");
    }
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/garutoran"));
}

QString shippedFilesBeside(const QString &program, const QString &relative) {
    const QString folder = QDir::cleanPath(QFileInfo(program).dir().filePath(relative));
    return QFileInfo(folder).isDir() ? folder : QString();
}

Result enterPlayerFolder(const QString &shipped, int waitMs) {
    const QString folder = playerFolderLocation();
    if (folder.isEmpty())
        return refused(QStringLiteral("~/.local/share/garutoran"),
                       QCoreApplication::translate(
                           "PlayerFolder", "ホームフォルダーがわかりません（HOME も XDG_DATA_HOME "
                                           "も絶対パスで設定されていません）。"));
    return prepare(folder, shipped, waitMs);
}
