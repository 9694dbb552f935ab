#include "logic/textfile.h"

#include "logic/files.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <vector>

namespace {
constexpr const char *CodePage = "windows-31j";

constexpr bool isTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Every character of the code page, decoded once through the converter: single bytes at
// [byte], pairs at [lead << 8 | trail]. Unmapped entries hold U+FFFD.
const std::vector<char16_t> &decodeTable() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000, QChar::ReplacementCharacter);
        auto decode = [](const QByteArray &bytes) -> char16_t {
            // A fresh converter each time: an ICU converter that was reset or reassigned after
            // an error no longer reports the next one.
            QStringDecoder decoder(CodePage, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(bytes);
            return !decoder.hasError() && text.size() == 1 ? text[0].unicode()
                                                           : char16_t(QChar::ReplacementCharacter);
        };
        for (int byte = 0; byte < 0x100; ++byte)
            if (!isLeadByte(byte))
                t[byte] = decode(QByteArray(1, char(byte)));
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(lead))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!isTrailByte(trail))
                    continue;
                const char pair[2] = {char(lead), char(trail)};
                t[lead << 8 | trail] = decode(QByteArray(pair, 2));
            }
        }
        return t;
    }();
    return table;
}
} // namespace

int decodeChar(const QByteArray &bytes, qsizetype pos, QChar *character) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (!isLeadByte(lead)) {
        *character = QChar(decodeTable()[lead]);
        return 1;
    }
    const auto trail = pos + 1 < bytes.size() ? static_cast<unsigned char>(bytes[pos + 1]) : 0;
    if (!isTrailByte(trail)) {
        *character = QChar::ReplacementCharacter; // the trail byte is read on its own
        return 1;
    }
    *character = QChar(decodeTable()[lead << 8 | trail]);
    return 2;
}

QString fromShiftJis(const QByteArray &bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype pos = 0; pos < bytes.size();) {
        QChar character;
        pos += decodeChar(bytes, pos, &character);
        text += character;
    }
    return text;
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

QString readCharacters(InputFile &file) {
    QString text;
    text.reserve(file.bytes().size());
    while (!file.atEnd())
        text += file.readChar();
    return text;
}
