#pragma once

#include "logic/result.h"

#include <QByteArray>
#include <QString>

// The game's text files are Shift-JIS (Windows code page 932) with CR LF line ends.
QString fromShiftJis(const QByteArray &bytes);
// Encodes a text; characters that code page 932 cannot hold make ok false.
QByteArray toShiftJis(const QString &text, bool *ok = nullptr);

// True for a byte that opens a two-byte character of code page 932.
constexpr bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Decodes the character at pos: one byte, or two where a lead byte has a valid trail byte.
// Bytes that code page 932 does not map give U+FFFD. Returns the bytes taken (1 or 2).
int decodeChar(const QByteArray &bytes, qsizetype pos, QChar *character);

// A text file opened for input: the whole file is read at open, and read from memory.
class InputFile {
public:
    // Reads the file named relative to the current directory: Missing, NotAFile or Failed for
    // a file that cannot be read, TooLarge for one of more than maxBytes (nothing is read then).
    Result open(const QString &name, qsizetype maxBytes);

    bool atEnd() const { return pos_ >= bytes_.size(); }
    // One character: a two-byte character of code page 932 counts as one.
    QString readChar();
    // The characters from here to the end, in one text.
    QString readRest();

    const QByteArray &bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
};

// The rest of a file, character by character, in one text: what the help window shows.
QString readCharacters(InputFile &file);
