// Shift-JIS and the text files the game reads.
#include "logic/textfile.h"

#include "playfolder.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

// Checks the conversion between Shift-JIS and QString in both directions, then the reading of
// files through InputFile. The conversions are held against fixed samples and against ICU's table
// for single bytes, pairs and characters. The file tests write into a PlayFolder, which becomes
// the current directory, so InputFile can open its files by bare name. Opening takes a limit in
// bytes, and the tests look at both the kind of result and what the InputFile holds afterwards.
class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void shiftJisDecodesTwoByteCharactersAndMarksBadBytes_data();
    void shiftJisDecodesTwoByteCharactersAndMarksBadBytes();
    void theCodePageReadsAndWritesAsIcusTableExceptThreeControls();
    void shiftJisEncodingSaysWhenACharacterCannotBeHeld();
    void aTwoByteCharacterIsReadAsOne();
    void aMissingFileIsToldNotRead();
    void aFileLargerThanTheBoundIsNotRead();
};

void TestTextFiles::shiftJisDecodesTwoByteCharactersAndMarksBadBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("katakana") << QByteArray("\x83\x4b\x83\x8b\x83\x67\x83\x89\x83\x93")
                              << QStringLiteral("ガルトラン");
    QTest::newRow("half-width kana and ascii") << QByteArray("A\xb1\xb2") << QStringLiteral("Aｱｲ");
    QTest::newRow("CR LF kept") << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    QTest::newRow("lone lead byte at the end") << QByteArray("a\x81") << QStringLiteral("a\uFFFD");
    // A space cannot be a second byte, so only the lead byte is marked and the space is read as
    // itself.
    QTest::newRow("lead byte before a space") << QByteArray("\x81 b") << QStringLiteral("\uFFFD b");
    QTest::newRow("byte outside the code page") << QByteArray("\xff") << QStringLiteral("\uFFFD");
    // The length is given because the constructor would otherwise stop at the NUL and hold just
    // "a".
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
}

void TestTextFiles::shiftJisDecodesTwoByteCharactersAndMarksBadBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromShiftJis(bytes), text);
}

void TestTextFiles::theCodePageReadsAndWritesAsIcusTableExceptThreeControls() {
    // ICU's windows-31j, a table independent of glibc's, gives the same characters for every
    // byte and pair but three controls, which its IBM table swaps and Windows reads as they are.
    const auto icuDecoded = [](const QByteArray &bytes) {
        // Stateless, so an incomplete pair counts as an error at once instead of waiting for more
        // bytes.
        QStringDecoder converter("windows-31j", QStringDecoder::Flag::Stateless);
        const QString text = converter.decode(bytes);
        // Anything but exactly one character becomes U+FFFD, the mark fromShiftJis() gives for bad
        // bytes, so both sides agree on what is invalid.
        return converter.hasError() || text.size() != 1 ? QString(QChar::ReplacementCharacter)
                                                        : text;
    };
    for (int byte = 0; byte < 0x100; ++byte) {
        // A lead byte is only half a character and is tried with its second bytes below; the three
        // controls are checked on their own after the loop.
        if (isLeadByte(byte) || byte == 0x1a || byte == 0x1c || byte == 0x7f)
            continue;
        const QByteArray single(1, char(byte));
        QCOMPARE(fromShiftJis(single), icuDecoded(single));
    }
    QCOMPARE(fromShiftJis("\x1a\x1c\x7f"), QStringLiteral("\u001a\u001c\u007f"));
    for (int lead = 0x81; lead <= 0xfc; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (int trail = 0x40; trail <= 0xfc; ++trail) {
            // 0x7f lies inside the range of second bytes but is not one of them in Shift-JIS.
            if (trail == 0x7f)
                continue;
            const QByteArray pair = QByteArray(1, char(lead)) + char(trail);
            QCOMPARE(fromShiftJis(pair), icuDecoded(pair));
        }
    }
    // A character is held exactly where ICU holds it as itself, in the same bytes.
    for (char16_t c = 1; c < 0xd800; ++c) {
        if (c == 0x1a || c == 0x1c || c == 0x7f)
            continue;
        QStringEncoder icu("windows-31j");
        const QByteArray icuBytes = icu.encode(QString(QChar(c)));
        // Encoding without an error is not enough: the bytes must also decode back to the same
        // character, or it counts as not held.
        const bool icuHolds = !icu.hasError() && icuDecoded(icuBytes) == QString(QChar(c));
        bool ok = false;
        const QByteArray bytes = toShiftJis(QString(QChar(c)), &ok);
        QCOMPARE(ok, icuHolds);
        if (ok)
            QCOMPARE(bytes, icuBytes);
    }
}

void TestTextFiles::shiftJisEncodingSaysWhenACharacterCannotBeHeld() {
    bool ok = false;
    QCOMPARE(toShiftJis(QStringLiteral("髙ｱ,"), &ok), QByteArray("\xfb\xfc\xb1,"));
    QVERIFY(ok);
    // ok is still true from the call before, so the false expected next must have been set by this
    // one.
    toShiftJis(QStringLiteral("a😀"), &ok);
    QVERIFY(!ok);
}

void TestTextFiles::aTwoByteCharacterIsReadAsOne() {
    PlayFolder folder;
    // The literal is split because a hex escape takes in every hex digit after it: unsplit,
    // "\x7ba" would be read as one escape.
    folder.write(QStringLiteral("t.txt"), QByteArray("\x93\xfa\x96\x7b"
                                                     "a\r\n"));
    InputFile file;
    QVERIFY(file.open(QStringLiteral("t.txt"), 1 << 10).isDone());
    QStringList characters;
    while (!file.atEnd())
        characters << file.readChar();
    QCOMPARE(characters,
             (QStringList{QStringLiteral("日"), QStringLiteral("本"), "a", "\r", "\n"}));
}

void TestTextFiles::aMissingFileIsToldNotRead() {
    PlayFolder folder;
    InputFile file;
    const Result opened = file.open(QStringLiteral("missing.txt"), 1 << 10);
    QCOMPARE(opened.kind(), Result::Kind::Missing);
    QVERIFY(!opened.reason().isEmpty());
    // A loop that reads until atEnd() therefore ends at once after a failed open.
    QVERIFY(file.atEnd());
}

void TestTextFiles::aFileLargerThanTheBoundIsNotRead() {
    // Up to the bound a file is read whole; with one byte more nothing is read.
    PlayFolder folder;
    folder.write(QStringLiteral("t.txt"), "12345678");
    InputFile file;
    QVERIFY(file.open(QStringLiteral("t.txt"), 8).isDone());
    QCOMPARE(file.bytes(), QByteArray("12345678"));
    // The same object still holds the eight bytes of the first open, so this also shows that a
    // refused open drops them.
    QCOMPARE(file.open(QStringLiteral("t.txt"), 7).kind(), Result::Kind::TooLarge);
    QVERIFY(file.bytes().isEmpty());
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
