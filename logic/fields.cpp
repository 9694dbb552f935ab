#include "logic/fields.h"

#include "logic/systemfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

bool FieldReader::atLineEnd() const {
    return pos_ < bytes_.size() && (bytes_[pos_] == '\r' || bytes_[pos_] == '\n');
}

void FieldReader::skipLineEnd() {
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r')
        ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
        ++pos_;
}

void FieldReader::skipToField() {
    while (pos_ < bytes_.size() && (bytes_[pos_] == ' ' || atLineEnd()))
        ++pos_;
}

FieldReader::Status FieldReader::readInteger(Integer *value, QByteArray *field) {
    skipToField();
    if (pos_ >= bytes_.size())
        return Status::PastEnd;
    const qsizetype start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != ',' && bytes_[pos_] != ' ' && !atLineEnd())
        ++pos_;
    const QByteArray text = bytes_.mid(start, pos_ - start);
    if (field)
        *field = text;
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ')
        ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == ',')
        ++pos_;
    else
        skipLineEnd();

    // The whole field must be a number.
    if (text.isEmpty() || numberLength(text) != text.size())
        return Status::NotANumber;
    const double number = parseNumber(text);
    if (!fitsInteger(number))
        return Status::OutOfRange;
    *value = toInteger(number);
    ++fields_;
    return Status::Ok;
}

FieldReader::Status FieldReader::readText(QByteArray *bytes) {
    skipToField();
    if (pos_ >= bytes_.size())
        return Status::PastEnd;
    QByteArray text;
    if (bytes_[pos_] == '"') {
        const qsizetype close = bytes_.indexOf('"', pos_ + 1);
        if (close < 0)
            return Status::UnclosedQuote;
        text = bytes_.mid(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !atLineEnd()) {
            skipped_ = skipped_ || bytes_[pos_] != ' ';
            ++pos_;
        }
    } else {
        const qsizetype start = pos_;
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !atLineEnd())
            ++pos_;
        qsizetype end = pos_;
        while (end > start && bytes_[end - 1] == ' ')
            --end;
        text = bytes_.mid(start, end - start);
    }
    if (pos_ < bytes_.size() && bytes_[pos_] == ',')
        ++pos_;
    else
        skipLineEnd();

    *bytes = text;
    ++fields_;
    return Status::Ok;
}

bool FieldReader::holdsMore() const {
    for (qsizetype pos = pos_; pos < bytes_.size(); ++pos)
        if (bytes_[pos] != ' ' && bytes_[pos] != '\r' && bytes_[pos] != '\n')
            return true;
    return skipped_;
}

void FieldWriter::separate() {
    if (!first_)
        line_ += ',';
    first_ = false;
}

void FieldWriter::writeInteger(Integer value) {
    separate();
    line_ += QByteArray::number(value);
}

void FieldWriter::writeText(const QByteArray &bytes) {
    separate();
    line_ += '"' + bytes + '"';
}

namespace {
const QString NotAFileReason = QStringLiteral("普通のファイルではありません");

// Opens an existing regular file. Without O_NONBLOCK a pipe would wait for its other end;
// what was opened is checked on the descriptor itself, so nothing can be swapped in between.
ReadResult openRegularFile(const QByteArray &path, int flags, Descriptor *file, QString *reason) {
    Descriptor opened(::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen()) {
        const int error = errno;
        *reason = fileFailure(error, FileStep::Open);
        return error == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat status;
    if (fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = NotAFileReason;
        return ReadResult::NotAFile;
    }
    *file = std::move(opened);
    return ReadResult::Ok;
}

// Rewrites a file where it is, for a folder that takes no new file. Its room is reserved
// before the first byte changes, so that a full disk leaves it as it was.
SaveResult rewriteInPlace(const QByteArray &path, const QByteArray &bytes, QString *reason) {
    Descriptor file;
    QString why;
    const ReadResult found = openRegularFile(path, O_WRONLY, &file, &why);
    if (found == ReadResult::NotAFile)
        *reason = why;
    if (found != ReadResult::Ok)
        return SaveResult::Failed;
    if (fallocate(file.get(), 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP) {
        *reason = fileFailure(errno, FileStep::Write);
        return SaveResult::Failed;
    }
    if (!writeAll(file.get(), bytes, 0) || ftruncate(file.get(), bytes.size()) != 0 ||
        fsync(file.get()) != 0 || !file.close()) {
        *reason = fileFailure(errno, FileStep::Write);
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

// Keeps the file under the backup name: a second name for it needs no room on the disk and
// cannot be cut short as a copy can.
bool keep(const QByteArray &path, const QString &backup, QString *reason) {
    const QByteArray backupPath = QFile::encodeName(backup);
    if (::unlink(backupPath.constData()) != 0 && errno != ENOENT) {
        *reason = fileFailure(errno, FileStep::Write);
        return false;
    }
    if (::link(path.constData(), backupPath.constData()) == 0)
        return true;
    // File systems without hard links, such as FAT: the file itself moves to the backup name.
    if ((errno == EPERM || errno == EOPNOTSUPP) &&
        ::rename(path.constData(), backupPath.constData()) == 0)
        return true;
    *reason = fileFailure(errno, FileStep::Write);
    return false;
}

} // namespace

ReadResult readFilePrefix(const QString &name, qsizetype maxBytes, QByteArray *bytes,
                          QString *reason) {
    Descriptor file;
    const ReadResult found = openRegularFile(QFile::encodeName(name), O_RDONLY, &file, reason);
    if (found != ReadResult::Ok)
        return found;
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
        if (got < 0) {
            *reason = fileFailure(errno, FileStep::Read);
            return ReadResult::Failed;
        }
        read.resize(start + got);
        if (got == 0)
            break;
    }
    *bytes = read;
    return ReadResult::Ok;
}

SaveResult replaceFile(const QString &name, const QByteArray &bytes, const QString &backup,
                       QString *reason) {
    // Through a symbolic link the file it names is replaced, and the link stays.
    const QFileInfo info(name);
    QString target = name;
    if (info.isSymLink())
        target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat old;
    const bool exists = ::stat(targetPath.constData(), &old) == 0;

    Descriptor file;
    const QByteArray temporary = createTemporary(target, &file);
    if (temporary.isEmpty()) {
        const int error = errno;
        *reason = fileFailure(error, FileStep::Open);
        const bool mayNotCreate = error == EACCES || error == EPERM || error == EROFS;
        if (!mayNotCreate || !exists)
            return SaveResult::Failed;
        // Where no new file may be made, there is no room for a backup either.
        return backup.isEmpty() ? rewriteInPlace(targetPath, bytes, reason) : SaveResult::NotKept;
    }
    // The player's permissions stay, as they would if the file were written where it is.
    if (exists)
        fchmod(file.get(), old.st_mode & 07777);
    if (!writeAll(file.get(), bytes) || fsync(file.get()) != 0 || !file.close()) {
        *reason = fileFailure(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return SaveResult::Failed;
    }
    struct stat now;
    if (::lstat(targetPath.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        *reason = NotAFileReason; // a device or a pipe is never replaced
        ::unlink(temporary.constData());
        return SaveResult::Failed;
    }
    if (!backup.isEmpty() && exists && !keep(targetPath, backup, reason)) {
        ::unlink(temporary.constData());
        return SaveResult::NotKept;
    }
    if (::rename(temporary.constData(), targetPath.constData()) != 0) {
        *reason = fileFailure(errno, FileStep::Write);
        ::unlink(temporary.constData());
        return SaveResult::Failed;
    }
    syncFolder(QFileInfo(target).path());
    return SaveResult::Saved;
}

void removeStaleTemporaryFiles(const QString &name) {
    const QFileInfo info(name);
    // The names createTemporary makes: ".name." and six ASCII letters or digits. Told apart by
    // hand: a regular expression would bring PCRE2 into the game for this alone.
    const QString stem = u'.' + info.fileName() + u'.';
    const auto isTemporary = [&stem](const QString &entry) {
        return entry.size() == stem.size() + 6 && entry.startsWith(stem) &&
               std::all_of(entry.begin() + stem.size(), entry.end(),
                           [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    };
    const QDir folder = info.dir();
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (isTemporary(entry))
            QFile::remove(folder.filePath(entry));
}
