/*
 * Reads and writes comma-separated fields as raw bytes. The reader moves one position forward
 * through its bytes: a read skips blanks and line ends, takes a field, then consumes the comma or
 * line end behind it, so reads can follow one another across lines. Text dropped after a closing
 * quote is remembered for holdsMore(). The writer builds up a single line.
 */
#include "logic/fields.h"

bool FieldReader::atLineEnd() const {
    return pos_ < bytes_.size() && (bytes_[pos_] == '\r' || bytes_[pos_] == '\n');
}

// CR LF, a lone CR and a lone LF each count as one line end.
void FieldReader::skipLineEnd() {
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r')
        ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
        ++pos_;
}

// A comma is not skipped, so in "1,,2" the middle field is read as empty.
void FieldReader::skipToField() {
    while (pos_ < bytes_.size() && (bytes_[pos_] == ' ' || atLineEnd()))
        ++pos_;
}

FieldReader::Status FieldReader::readInteger(Integer *value, QByteArray *field) {
    skipToField();
    if (pos_ >= bytes_.size())
        return Status::PastEnd;
    const qsizetype start = pos_;
    // A space ends a number as well: "12 34" gives 12, then 34 on the next read.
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
        // The next quote closes the text, so commas and line ends may stand inside. With none, the
        // position stays on the opening quote.
        const qsizetype close = bytes_.indexOf('"', pos_ + 1);
        if (close < 0)
            return Status::UnclosedQuote;
        text = bytes_.mid(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !atLineEnd()) {
            // In "AB"x,5 the text is AB; the x is dropped but noted.
            skipped_ = skipped_ || bytes_[pos_] != ' ';
            ++pos_;
        }
    } else {
        const qsizetype start = pos_;
        while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !atLineEnd())
            ++pos_;
        qsizetype end = pos_;
        // Only outer spaces go: "AB C ," gives "AB C".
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
        // NUL bytes are what a rewrite in place cut short leaves after the table.
        if (bytes_[pos] != ' ' && bytes_[pos] != '\r' && bytes_[pos] != '\n' && bytes_[pos] != '\0')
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
    // The bytes go in unescaped, and readText() ends the text at the first quote it meets.
    line_ += '"' + bytes + '"';
}
