#include "logic/fields.h"

#include "logic/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
qsizetype countChars(const QByteArray &bytes, qsizetype limit) {
    qsizetype count = 0;
    for (qsizetype pos = 0; pos < bytes.size() && count <= limit; ++count) {
        QChar character;
        pos += decodeChar(bytes, pos, &character);
    }
    return count;
}
} // namespace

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

FieldReader::Status FieldReader::readText(QByteArray *bytes, qsizetype maxChars) {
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
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !atLineEnd())
            ++pos_;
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

    if (countChars(text, maxChars) > maxChars)
        return Status::TooLong;
    *bytes = text;
    ++fields_;
    return Status::Ok;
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
// Why a file operation failed: in Japanese for the player, then Qt's own words for the details.
QString failure(const QFileDevice &file) {
    QString why;
    switch (file.error()) {
    case QFileDevice::ReadError:
        why = QStringLiteral("読み込めませんでした");
        break;
    case QFileDevice::WriteError:
        why = QStringLiteral("書き込めませんでした");
        break;
    case QFileDevice::ResourceError:
        why = QStringLiteral("ディスクの空きが足りないか、資源が足りません");
        break;
    case QFileDevice::PermissionsError:
        why = QStringLiteral("アクセスが許可されていません");
        break;
    case QFileDevice::OpenError:
        why = QStringLiteral("開けませんでした");
        break;
    default:
        why = QStringLiteral("ファイルを扱えませんでした");
        break;
    }
    return why + QStringLiteral(": ") + file.errorString();
}
} // namespace

ReadResult readFilePrefix(const QString &name, qsizetype maxBytes, QByteArray *bytes,
                          QString *reason) {
    const QFileInfo info(name);
    if (!info.exists())
        return ReadResult::Missing;
    // A folder, a pipe or a device is no table, and opening a pipe could wait for ever.
    if (!info.isFile()) {
        *reason = QStringLiteral("普通のファイルではありません");
        return ReadResult::Failed;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = failure(file);
        return ReadResult::Failed;
    }
    *bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        *reason = failure(file);
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool saveFile(const QString &name, const QByteArray &bytes, QString *reason) {
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = failure(file);
        file.cancelWriting();
        return false;
    }
    return true;
}

bool copyFile(const QString &from, const QString &to, QString *reason) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = failure(in);
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        *reason = failure(out);
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (in.error() != QFileDevice::NoError) {
            *reason = failure(in);
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            *reason = failure(out);
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *reason = failure(out);
        return false;
    }
    return true;
}
