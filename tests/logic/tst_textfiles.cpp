// Shift-JIS and the text files the game reads.
#include "logic/textfile.h"

#include "playfolder.h"

#include <QStringDecoder>
#include <QTest>

// The tests go from the bare conversions between bytes and text to InputFile, which reads through
// them. Those that need a file work in a PlayFolder, so the plain names they open are found in a
// temporary current directory.
class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void shiftJisDecodesTwoByteCharactersAndMarksBadBytes_data();
    void shiftJisDecodesTwoByteCharactersAndMarksBadBytes();
    void everySingleByteDecodesAsTheConverterDecodesIt();
    void shiftJisEncodingSaysWhenACharacterCannotBeHeld();
    void aTwoByteCharacterIsReadAsOne();
    void aMissingFileIsToldNotRead();
    void aFileLargerThanTheBoundIsNotRead();
};

void TestTextFiles::shiftJisDecodesTwoByteCharactersAndMarksBadBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Second bytes such as 0x4b and 0x67 are also the ASCII codes of K and g, so the text comes
    // out right only if bytes are taken in pairs.
    QTest::newRow("katakana") << QByteArray("\x83\x4b\x83\x8b\x83\x67\x83\x89\x83\x93")
                              << QStringLiteral("ガルトラン");
    QTest::newRow("half-width kana and ascii") << QByteArray("A\xb1\xb2") << QStringLiteral("Aｱｲ");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\x81") << QStringLiteral("a\uFFFD");
    // A space cannot be the second byte of a pair. The lead byte alone becomes U+FFFD and the
    // space is kept as a character of its own.
    QTest::newRow("lead byte before a space") << QByteArray("\x81 b") << QStringLiteral("\uFFFD b");
    QTest::newRow("byte outside the code page") << QByteArray("\xff") << QStringLiteral("\uFFFD");
    // The length is given because QByteArray would otherwise end the text at the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
}

void TestTextFiles::shiftJisDecodesTwoByteCharactersAndMarksBadBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromShiftJis(bytes), text);
}

void TestTextFiles::everySingleByteDecodesAsTheConverterDecodesIt() {
    // ASCII is read without the converter; its control characters are the code page's own.
    for (int byte = 0; byte < 0x100; ++byte) {
        const QByteArray single(1, char(byte));
        // Stateless makes a lone lead byte an error at once instead of holding it back for a next
        // call. A new converter for each byte also starts with no error set.
        QStringDecoder converter("windows-31j", QStringDecoder::Flag::Stateless);
        const QString expected = converter.decode(single);
        if (converter.hasError() || expected.size() != 1)
            continue; // a lead byte alone, or none of the code page's
        QCOMPARE(fromShiftJis(single), expected);
    }
    // Three control bytes trade places in this code page: 0x1a becomes U+001C, 0x1c becomes U+007F
    // and 0x7f becomes U+001A. Passing ASCII through unchanged would get them wrong.
    QCOMPARE(fromShiftJis("\x1a\x1c\x7f"), QStringLiteral("\u001c\u007f\u001a"));
}

void TestTextFiles::shiftJisEncodingSaysWhenACharacterCannotBeHeld() {
    bool ok = false;
    // One character takes two bytes and the half-width kana and the comma take one each, so three
    // characters give four bytes.
    QCOMPARE(toShiftJis(QStringLiteral("髙ｱ,"), &ok), QByteArray("\xfb\xfc\xb1,"));
    QVERIFY(ok);
    // The emoji has no place in the code page. One such character is enough to clear ok, and the
    // bytes returned are not looked at.
    toShiftJis(QStringLiteral("a😀"), &ok);
    QVERIFY(!ok);
}

void TestTextFiles::aTwoByteCharacterIsReadAsOne() {
    PlayFolder folder;
    // The literal is split because a hex escape takes in every hex digit after it: joined, \x7b
    // and the letter a would be read as one number.
    folder.write(QStringLiteral("t.txt"), QByteArray("\x93\xfa\x96\x7b"
                                                     "a\r\n"));
    InputFile file;
    QVERIFY(file.open(QStringLiteral("t.txt"), 1 << 10).isDone());
    QStringList characters;
    while (!file.atEnd())
        characters << file.readChar();
    // CR and LF come as two separate characters, not merged into one line end.
    QCOMPARE(characters,
             (QStringList{QStringLiteral("日"), QStringLiteral("本"), "a", "\r", "\n"}));
}

void TestTextFiles::aMissingFileIsToldNotRead() {
    PlayFolder folder;
    InputFile file;
    const Result opened = file.open(QStringLiteral("missing.txt"), 1 << 10);
    QCOMPARE(opened.kind(), Result::Kind::Missing);
    QVERIFY(!opened.reason().isEmpty());
    // After a failed open the file counts as at its end, so a loop like the one in the test above
    // would stop at once.
    QVERIFY(file.atEnd());
}

void TestTextFiles::aFileLargerThanTheBoundIsNotRead() {
    // Up to the bound a file is read whole; with one byte more nothing is read.
    PlayFolder folder;
    folder.write(QStringLiteral("t.txt"), "12345678");
    InputFile file;
    QVERIFY(file.open(QStringLiteral("t.txt"), 8).isDone());
    QCOMPARE(file.bytes(), QByteArray("12345678"));
    // The same object is opened again with a bound one byte below the file's size. The refusal
    // also drops the eight bytes held from the first open.
    QCOMPARE(file.open(QStringLiteral("t.txt"), 7).kind(), Result::Kind::TooLarge);
    QVERIFY(file.bytes().isEmpty());
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
