#include "logic/textfile.h"

#include "logic/files.h"

#include <QSysInfo>
#include <algorithm>
#include <array>
#include <iconv.h>
#include <memory>
#include <optional>

namespace {
// glibc's converter for Microsoft's code page 932, which holds the table as Windows writes it.
// ICU's, which Qt would use, keeps a megabyte of its tables resident once a name is read.
constexpr const char CodePage[] = "CP932";
constexpr const char *Utf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

constexpr bool isTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// A noncharacter, which the code page maps nothing to: an entry not decoded yet.
constexpr char16_t NotDecoded = 0xFFFF;

// One direction of the code page, opened once per thread.
class Converter {
public:
    Converter(const char *to, const char *from) : converter_(iconv_open(to, from)) {}
    ~Converter() {
        if (converter_ != iconv_t(-1))
            iconv_close(converter_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts from `in` into `out` as far as it can: false at a sequence it cannot convert, or
    // where the converter could not be opened. Both pointers are moved past what was converted.
    bool convert(const char *&in, size_t &inBytes, char *&out, size_t &outBytes) {
        if (converter_ == iconv_t(-1))
            return false;
        return iconv(converter_, const_cast<char **>(&in), &inBytes, &out, &outBytes) != size_t(-1);
    }

private:
    iconv_t converter_;
};

// One character of the code page through the converter; U+FFFD where it maps none.
char16_t decodeThroughConverter(Converter &converter, const char *bytes, size_t size) {
    char16_t character[2];
    char *out = reinterpret_cast<char *>(character);
    size_t room = sizeof character;
    const bool converted = converter.convert(bytes, size, out, room);
    return converted && size == 0 && room == sizeof(char16_t)
               ? character[0]
               : char16_t(QChar::ReplacementCharacter);
}

// The characters of the code page read so far, each decoded through the converter when it is
// first met: single bytes on page 0, pairs on the page of their lead byte.
class DecodedCharacters {
public:
    char16_t single(unsigned char byte) { return at(0, byte); }
    char16_t pair(unsigned char lead, unsigned char trail) { return at(lead, trail); }
    // Once a text is decoded: an open converter holds some 40 KB, and the characters met so far
    // are kept here, so that it is opened again only for a character not met yet.
    void closeConverter() { converter_.reset(); }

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
            if (!converter_)
                converter_.emplace(Utf16, CodePage);
            character = page == 0 ? decodeThroughConverter(*converter_, bytes + 1, 1)
                                  : decodeThroughConverter(*converter_, bytes, 2);
        }
        return character;
    }

    std::optional<Converter> converter_;
    std::array<std::unique_ptr<Page>, 0x100> pages_;
};

// One per thread, so that no reader waits for another.
DecodedCharacters &decoded() {
    thread_local DecodedCharacters characters;
    return characters;
}

// The code page holds ASCII as ASCII does: a table of digits and Latin names is taken as it is.
constexpr bool isAscii(unsigned char byte) {
    return byte < 0x80;
}
} // namespace

int decodeChar(const QByteArray &bytes, qsizetype pos, QChar *character) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (isAscii(lead)) {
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
    decoded().closeConverter();
    text.truncate(out - text.constData());
    return text;
}
} // namespace

QString fromShiftJis(const QByteArray &bytes) {
    return decodeFrom(bytes, 0);
}

QByteArray toShiftJis(const QString &text, bool *ok) {
    thread_local Converter encoder(CodePage, Utf16);
    // At most two bytes a character; a surrogate pair, which the code page never holds, is '?'.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    const char *in = reinterpret_cast<const char *>(text.constData());
    size_t inBytes = size_t(text.size()) * sizeof(char16_t);
    char *out = bytes.data();
    size_t room = size_t(bytes.size());
    bool whole = true;
    while (!encoder.convert(in, inBytes, out, room)) {
        whole = false;
        if (inBytes < sizeof(char16_t) || room == 0)
            break;
        // A character the code page lacks becomes '?', and the rest is converted on.
        const auto *unit = reinterpret_cast<const char16_t *>(in);
        const bool pair = inBytes >= 2 * sizeof(char16_t) && QChar::isHighSurrogate(unit[0]) &&
                          QChar::isLowSurrogate(unit[1]);
        const size_t skipped = (pair ? 2 : 1) * sizeof(char16_t);
        in += skipped;
        inBytes -= skipped;
        *out++ = '?';
        --room;
    }
    bytes.truncate(out - bytes.constData());
    // The converter also writes some characters as look-alikes (¥ as \, ¢ as ￠): held only
    // where the bytes read back as the same text.
    if (ok)
        *ok = whole && fromShiftJis(bytes) == text;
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
