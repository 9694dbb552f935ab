#pragma once

#include "logic/integer.h"

#include <QByteArray>
#include <QString>

// Reads comma-separated fields from the bytes of a Shift-JIS text file. A line end (CR LF, LF
// or CR) separates fields as a comma does; spaces and blank lines before a field are skipped.
// Every delimiter is a byte below 0x40, which is never the second byte of a two-byte
// character, so the fields are cut on bytes and each keeps the bytes it had in the file.
class FieldReader {
public:
    enum class Status {
        Ok,
        PastEnd,       // the bytes ended before the field
        NotANumber,    // a number field that is not a number
        OutOfRange,    // a number outside -32768..32767
        UnclosedQuote, // a quoted text without its closing quote
        TooLong,       // a text longer than the limit given
    };

    explicit FieldReader(const QByteArray &bytes) : bytes_(bytes) {}

    // A number: the text up to the next comma, space or line end, then past the comma or line
    // end that ends it. The whole text must be a number (sign, digits, decimal point,
    // exponent); it is stored as an Integer would be, and one outside the Integer range is
    // reported, never raised. The field's bytes are kept in *field for a message.
    Status readInteger(Integer *value, QByteArray *field = nullptr);

    // A text: if it starts with a double quote, the bytes up to the next double quote, and
    // everything after it up to and including the next comma, or up to the line end, is
    // skipped; otherwise the bytes up to the next comma or line end, trailing spaces dropped.
    // A text of more than maxChars characters is reported.
    Status readText(QByteArray *bytes, qsizetype maxChars);

    // How many fields were read so far, the failed one not counted.
    int fieldsRead() const { return fields_; }

private:
    bool atLineEnd() const;
    void skipLineEnd();
    void skipToField();

    QByteArray bytes_;
    qsizetype pos_ = 0;
    int fields_ = 0;
};

// Writes one line of comma-separated fields: single commas, no spaces, texts in double
// quotes, CR LF at the end.
class FieldWriter {
public:
    void writeInteger(Integer value);
    // The bytes go between the quotes unchanged; they must hold no double quote.
    void writeText(const QByteArray &bytes);
    QByteArray line() const { return line_ + "\r\n"; }

private:
    void separate();

    QByteArray line_;
    bool first_ = true;
};

// Reads at most maxBytes from the start of a file named relative to the current directory.
enum class ReadResult { Ok, Missing, Failed };
ReadResult readFilePrefix(const QString &name, qsizetype maxBytes, QByteArray *bytes,
                          QString *reason);

// Replaces a file with the bytes through a temporary file in the same folder, renamed over it
// only once everything is written: a failed save leaves the old file whole. False with the
// reason on failure.
bool saveFile(const QString &name, const QByteArray &bytes, QString *reason);

// Copies a file the same way, replacing the target.
bool copyFile(const QString &from, const QString &to, QString *reason);
