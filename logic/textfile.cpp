#include "logic/textfile.h"

#include "logic/files.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <memory>

namespace {
constexpr const char *CodePage = "windows-31j";

constexpr bool isTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// A noncharacter, which the code page maps nothing to: an entry not decoded yet.
constexpr char16_t NotDecoded = 0xFFFF;

// One character of the code page through the converter; U+FFFD where it maps none.
char16_t decodeThroughConverter(const QByteArray &bytes) {
    // A fresh converter each time: an ICU converter that was reset or reassigned after an error
    // no longer reports the next one.
    QStringDecoder decoder(CodePage, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && text.size() == 1 ? text[0].unicode()
                                                   : char16_t(QChar::ReplacementCharacter);
}

// The characters of the code page read so far, each decoded through the converter when it is
// first met: single bytes on page 0, pairs on the page of their lead byte. A table file touches
// a few of ICU's pages this way, where decoding the whole code page at once touched a megabyte.
class DecodedCharacters {
public:
    char16_t single(unsigned char byte) { return at(0, byte); }
    char16_t pair(unsigned char lead, unsigned char trail) { return at(lead, trail); }

private:
    using Page = std::array<char16_t, 0x100>;

    // Page 0 holds the single bytes; a lead byte's page the pairs it opens.
    char16_t at(unsigned char page, unsigned char entry) {
        std::unique_ptr<Page> &known = pages_[page];
        if (!known) {
            known = std::make_unique<Page>();
            known->fill(NotDecoded);
        }
        char16_t &character = (*known)[entry];
        if (character == NotDecoded) {
            const char bytes[2] = {char(page), char(entry)};
            character =
                decodeThroughConverter(page == 0 ? QByteArray(bytes + 1, 1) : QByteArray(bytes, 2));
        }
        return character;
    }

    std::array<std::unique_ptr<Page>, 0x100> pages_;
};

// One per thread, so that no reader waits for another.
DecodedCharacters &decoded() {
    thread_local DecodedCharacters characters;
    return characters;
}

// Printable ASCII and the line ends, which the code page holds as ASCII does, are taken as they
// are, so that a table of digits and Latin names never opens a converter. (Of its other single
// bytes below 0x80, three control characters are swapped by ICU's IBM table.)
constexpr bool isPlainAscii(unsigned char byte) {
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\r' || byte == '\n' || byte == '\t';
}
} // namespace

int decodeChar(const QByteArray &bytes, qsizetype pos, QChar *character) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (isPlainAscii(lead)) {
        *character = QChar(lead);
        return 1;
    }
    if (!isLeadByte(lead)) {
        *character = QChar(decoded().single(lead));
        return 1;
    }
    const auto trail = pos + 1 < bytes.size() ? static_cast<unsigned char>(bytes[pos + 1]) : 0;
    if (!isTrailByte(trail)) {
        *character = QChar::ReplacementCharacter; // the trail byte is read on its own
        return 1;
    }
    *character = QChar(decoded().pair(lead, trail));
    return 2;
}

namespace {
// The bytes from a position to the end, character by character, each written in place into one
// text sized for the most characters they can hold.
QString decodeFrom(const QByteArray &bytes, qsizetype from) {
    QString text(bytes.size() - from, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype pos = from; pos < bytes.size();)
        pos += decodeChar(bytes, pos, out++);
    text.truncate(out - text.constData());
    return text;
}
} // namespace

QString fromShiftJis(const QByteArray &bytes) {
    return decodeFrom(bytes, 0);
}

QByteArray toShiftJis(const QString &text, bool *ok) {
    QStringEncoder encoder(CodePage);
    QByteArray bytes = encoder.encode(text);
    if (ok)
        *ok = !encoder.hasError();
    return bytes;
}

Result InputFile::open(const QString &name, qsizetype maxBytes) {
    bytes_.clear();
    pos_ = 0;
    // One byte past the bound tells a file that holds more.
    QByteArray read;
    if (Result opened = readFilePrefix(name, maxBytes + 1, &read); !opened.isDone())
        return opened;
    if (read.size() > maxBytes)
        return Result::failed(Result::Kind::TooLarge, name);
    bytes_ = read;
    return {};
}

QString InputFile::readChar() {
    QChar character;
    pos_ += decodeChar(bytes_, pos_, &character);
    return character;
}

QString InputFile::readRest() {
    QString text = decodeFrom(bytes_, std::min(pos_, bytes_.size()));
    pos_ = bytes_.size();
    return text;
}

QString readCharacters(InputFile &file) {
    return file.readRest();
}
