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
    Status readText(QByteArray *bytes);

    // How many fields were read so far, the failed one not counted.
    int fieldsRead() const { return fields_; }
    // Whether the bytes hold more than the fields read: something skipped after a closing
    // quote, or anything but spaces, line ends and NUL bytes after the last field.
    bool holdsMore() const;

private:
    bool atLineEnd() const;
    void skipLineEnd();
    void skipToField();

    QByteArray bytes_;
    qsizetype pos_ = 0;
    int fields_ = 0;
    bool skipped_ = false;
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
