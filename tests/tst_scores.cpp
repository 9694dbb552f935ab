/*
 * Checks the high score table on its way from hyo.txt to the board labels and back, with the name
 * window Form3 in between. loadtable fills the shared arrays hiscore and hiname and shows them;
 * checkentry compares the shared score with the fourth place, sets rank and opens the window; OK
 * files the name, refreshes the board and saves. Score, rank, table and message handler are
 * global, so init resets them before every test. Tests that load or save create a PlayFolder
 * first, and messages are collected instead of shown.
 */
#include "playfolder.h"
#include "runtime/controls.h"
#include "runtime/fields.h"
#include "runtime/msgbox.h"
#include "runtime/textfile.h"
#include "runtime/twips.h"
#include "scores/form3.h"
#include "scores/gamestate.h"
#include "scores/table.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <memory>

using namespace scores;

namespace {
// The eight board labels, as the main window would hand them over.
struct Labels {
    // The labels are children of owner and are destroyed with it. A click on OK refreshes the
    // board that was given to checkentry earlier, so a Labels must still exist when the click
    // comes. The start captions differ from what an empty table shows, a 0 with a leading space
    // and no name, so a board that was not refreshed can be told apart.
    QWidget owner;
    QLabel *score[4];
    QLabel *name[4];
    Labels() {
        for (int i = 0; i < 4; ++i) {
            score[i] = new QLabel(QStringLiteral("000"), &owner);
            name[i] = new QLabel(QStringLiteral("LABEL5"), &owner);
        }
    }
    Board board() const { return Board(score, name); }
    QList<int> scores() const {
        QList<int> s;
        // toInt skips the leading space of a score caption and gives 0 for text that is no number,
        // so the exact caption needs a check of its own.
        for (QLabel *label : score)
            s << label->text().toInt();
        return s;
    }
    QStringList names() const {
        QStringList n;
        for (QLabel *label : name)
            n << label->text();
        return n;
    }
};

void setTable(const QList<int> &points, const QStringList &names = {}) {
    for (int i = 0; i < 4; ++i) {
        // Writes the arrays directly, past putentry, and leaves the board alone. Names that are
        // not given become empty, so none survives from an earlier table.
        hiscore[i] = rt::Integer(points[i]);
        hiname[i] = i < names.size() ? names[i] : QString();
    }
}

QList<int> tableScores() {
    return {hiscore[0], hiscore[1], hiscore[2], hiscore[3]};
}

QStringList tableNames() {
    return {hiname[0], hiname[1], hiname[2], hiname[3]};
}

// Types into the name box as an input method would: the way Japanese text arrives.
void commitText(QWidget *widget, const QString &text) {
    QInputMethodEvent event;
    // A commit string arrives as one finished piece of text without key events, so it takes
    // another path into the edit box than keyClicks.
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// Lets the window that closed itself go.
void unload() {
    // deleteLater only marks an object; Qt frees it when control returns to the event loop, which
    // need not happen inside a test. Sending the pending DeferredDelete events frees it now, so
    // Form3::current() can be checked right after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QByteArray ShippedLike = "90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n";
} // namespace

class TestScores : public QObject {
    Q_OBJECT
    QStringList messages;

private slots:
    void init();
    void cleanup();

    void checkentryFindsThePlaceOnTheBoard_data();
    void checkentryFindsThePlaceOnTheBoard();
    void checkentrySearchesTheBoardCaptionsNotTheTable();
    void putentryInsertsAtTheSlotAndDropsTheFourth_data();
    void putentryInsertsAtTheSlotAndDropsTheFourth();
    void putentryWithoutPlaceUsesTheSharedScoreAndRank();

    void loadtableReadsEveryFormToTheSameTable_data();
    void loadtableReadsEveryFormToTheSameTable();
    void loadtableShowsBadBytesAsReplacementCharacters();
    void aMissingFileGivesAnEmptyTableAndTheFirstSaveCreatesIt();
    void aDamagedFileSaysWhyAndGivesAnEmptyTable_data();
    void aDamagedFileSaysWhyAndGivesAnEmptyTable();
    void theBoardIsEmptyWhenTheMessageTellsWhy();
    void aFolderInPlaceOfTheFileSaysWhy();
    void decimalsReadTheSameWhateverTheLocale();
    void aDamagedFileIsKeptAsBackupBeforeASaveReplacesIt();
    void aValidFileIsReplacedWithoutBackup();
    void aSaveThatCannotKeepTheDamagedFileLeavesItAlone();
    void aFailedSaveSaysWhyAndTheBoardKeepsTheEntry();

    void savetableWritesTheExactBytes_data();
    void savetableWritesTheExactBytes();
    void nameBytesSurviveALoadAndASave();
    void awkwardNamesReadBackAsTheBoardShowsThem_data();
    void awkwardNamesReadBackAsTheBoardShowsThem();
    void everyTwinIsHeldByShiftJis();

    void nameWindowIsLaidOutAsDesigned();
    void okFilesTheTypedNameAndSaves();
    void enterAddsALineBreakInsteadOfPressingOk();
    void tabMovesToOkInsteadOfTyping();
    void closingByTheFrameFilesNothing();
    void eachShowingAfterAnUnloadStartsAfresh();
    void aSecondQualifyingGameBringsTheSameWindowForward();
    void clearWhileTheWindowIsOpenFilesTheQualifyingGame();
};

void TestScores::init() {
    messages.clear();
    // With this handler no box opens that would wait for an answer. The lambda holds this, so
    // cleanup takes it out again.
    rt::setMsgBoxHandler([this](const rt::Message &m) { messages << m.text; });
    emptytable();
    score = 0;
    rank = 0;
}

void TestScores::cleanup() {
    // A window left open by one test would be reused by checkentry in the next, with its old text.
    // Deleting null does nothing, so tests without a window need no special case.
    delete Form3::current();
    rt::setMsgBoxHandler({});
}

void TestScores::checkentryFindsThePlaceOnTheBoard_data() {
    QTest::addColumn<QList<int>>("table");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("place"); // slot, or -1 for no entry

    // A score enters only if it is above the fourth place, and it goes to the first place whose
    // score is lower. For 80 against 90, 80, 80, 70: it beats 70, passes over 90 and both 80s and
    // lands in slot 3. An older entry thus stays above a newer one of equal score.
    const QList<int> ladder = {90, 80, 70, 60};
    QTest::newRow("a tie with second and third goes below both")
        << QList<int>{90, 80, 80, 70} << 80 << 3;
    QTest::newRow("a tie with the fourth does not enter") << QList<int>{90, 80, 80, 75} << 75 << -1;
    QTest::newRow("one more than the fourth enters") << QList<int>{90, 80, 80, 75} << 76 << 3;
    QTest::newRow("0 against a fourth of 0") << QList<int>{0, 0, 0, 0} << 0 << -1;
    QTest::newRow("0 against a fourth above 0") << QList<int>{20, 10, 5, 5} << 0 << -1;
    QTest::newRow("best of all") << ladder << 100 << 0;
    QTest::newRow("first place") << ladder << 95 << 0;
    QTest::newRow("a tie with the first") << ladder << 90 << 1;
    QTest::newRow("second place") << ladder << 85 << 1;
    QTest::newRow("third place") << ladder << 75 << 2;
    QTest::newRow("fourth place") << ladder << 65 << 3;
    QTest::newRow("below the fourth") << ladder << 59 << -1;
    // 0 is a score like any other: it is above -30, so it enters, and above -5, so it takes slot
    // 0.
    QTest::newRow("0 beats a negative table") << QList<int>{-5, -10, -20, -30} << 0 << 0;
}

void TestScores::checkentryFindsThePlaceOnTheBoard() {
    // A score that beats the fourth place is announced at its place on the board and opens
    // the name window for it; any other leaves everything alone.
    QFETCH(QList<int>, table);
    QFETCH(int, points);
    QFETCH(int, place);
    Labels labels;
    setTable(table);
    // checkentry looks for the place in the captions, so the table has to be on the board first.
    showtable(labels.board());
    score = rt::Integer(points);

    checkentry(labels.board());

    Form3 *form = Form3::current();
    if (place < 0) {
        QVERIFY(messages.isEmpty());
        QVERIFY(!form);
        return;
    }
    // rank counts from 0 and the message from 1, hence place + 1. The window carries its own copy
    // of score and place, because the shared ones can change before OK is clicked.
    QCOMPARE(int(rank), place);
    QCOMPARE(messages,
             QStringList{QStringLiteral("第 %1位です。名前を入力して下さい。").arg(place + 1)});
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(int(form->entryscore), points);
    QCOMPARE(int(form->entryrank), place);
}

void TestScores::checkentrySearchesTheBoardCaptionsNotTheTable() {
    // The fourth place of the table decides whether a score enters; the board's captions
    // decide where.
    Labels labels;
    setTable({99, 99, 99, 60});
    const char *captions[4] = {" 90", " 80", " 70", " 60"};
    for (int i = 0; i < 4; ++i)
        labels.score[i]->setText(QString::fromLatin1(captions[i]));
    // 75 beats the 60 in fourth place and enters. Among the captions 70 is the first below 75,
    // which gives slot 2; searching the table's 99, 99, 99, 60 would give slot 3.
    score = 75;
    checkentry(labels.board());
    QCOMPARE(int(rank), 2);
}

void TestScores::putentryInsertsAtTheSlotAndDropsTheFourth_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("slot 0") << 0 << QList<int>{77, 90, 80, 70} << QStringList{"E", "A", "B", "C"};
    // 77 takes slot 1, 80 moves to slot 2, 70 to slot 3, and 60 is gone.
    QTest::newRow("slot 1") << 1 << QList<int>{90, 77, 80, 70} << QStringList{"A", "E", "B", "C"};
    QTest::newRow("slot 2") << 2 << QList<int>{90, 80, 77, 70} << QStringList{"A", "B", "E", "C"};
    // putentry takes the slot as given and does not sort: 77 ends up below 70 here. The order of
    // the table depends on the caller choosing the right slot.
    QTest::newRow("slot 3") << 3 << QList<int>{90, 80, 70, 77} << QStringList{"A", "B", "C", "E"};
    QTest::newRow("slot 4") << 4 << QList<int>{90, 80, 70, 60} << QStringList{"A", "B", "C", "D"};
    QTest::newRow("slot -1") << -1 << QList<int>{90, 80, 70, 60} << QStringList{"A", "B", "C", "D"};
}

void TestScores::putentryInsertsAtTheSlotAndDropsTheFourth() {
    // Each place from the slot down moves one down, the fourth drops out; a slot outside
    // 0..3 changes nothing.
    QFETCH(int, slot);
    QFETCH(QList<int>, points);
    QFETCH(QStringList, names);
    setTable({90, 80, 70, 60}, {"A", "B", "C", "D"});
    putentry(QStringLiteral("E"), 77, rt::Integer(slot));
    QCOMPARE(tableScores(), points);
    QCOMPARE(tableNames(), names);
}

void TestScores::putentryWithoutPlaceUsesTheSharedScoreAndRank() {
    // The short form files the shared score at the shared rank.
    setTable({90, 80, 80, 70}, {"A", "B", "C", "D"});
    // These are the values checkentry would set for an 80 against this table. Slot 3 is the last,
    // so nothing moves down and the 70 is overwritten.
    score = 80;
    rank = 3;
    putentry(QStringLiteral("E"));
    QCOMPARE(tableScores(), (QList<int>{90, 80, 80, 80}));
    QCOMPARE(tableNames(), (QStringList{"A", "B", "C", "E"}));
}

void TestScores::loadtableReadsEveryFormToTheSameTable_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("names");
    // The eight fields alternate between score and name, and a comma or a line end (CR LF, LF or
    // CR) parts them. Rows that expect p and n together differ in layout alone.
    const QList<int> p = {90, 80, 70, 60};
    const QStringList n = {"A", "B", "C", "D"};
    QTest::newRow("one line") << ShippedLike << p << n;
    QTest::newRow("eight lines") << QByteArray("90\r\n\"A\"\r\n80\r\n\"B\"\r\n70\r\n\"C\"\r\n60\r\n"
                                               "\"D\"\r\n")
                                 << p << n;
    QTest::newRow("eight lines, LF only")
        << QByteArray("90\n\"A\"\n80\n\"B\"\n70\n\"C\"\n60\n\"D\"\n") << p << n;
    QTest::newRow("eight lines, CR only")
        << QByteArray("90\r\"A\"\r80\r\"B\"\r70\r\"C\"\r60\r\"D\"\r") << p << n;
    QTest::newRow("four lines without a last line end")
        << QByteArray("90,\"A\"\r\n80,\"B\"\r\n70,\"C\"\r\n60,\"D\"") << p << n;
    QTest::newRow("spaces before fields and after scores")
        << QByteArray("  90 ,  \"A\",   80  ,\"B\",70,   \"C\",60,\"D\"\r\n") << p << n;
    // An empty line is no field, and the comma and line end after "B" count as one separator.
    // Otherwise an empty field would slip in where the score 70 belongs.
    QTest::newRow("blank lines between fields")
        << QByteArray("90,\"A\"\r\n\r\n80,\"B\",\r\n70,\"C\",60,\"D\"\r\n") << p << n;
    QTest::newRow("anything after the closing quote is skipped")
        << QByteArray("90,\"A\"xyz,80,\"B\" ,70,\"C\"junk\r\n60,\"D\"") << p << n;
    // Reading stops after the eighth field, so neither further fields nor stray bytes can spoil a
    // table that is already complete.
    QTest::newRow("a ninth field and more are ignored")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\",50,\"E\"\r\ngarbage\x01\xff") << p << n;
    // Spaces around an unquoted name are dropped, so B and C come out bare. Inside quotes they
    // belong to the name, as in the row with " a, b ".
    QTest::newRow("names without quotes") << QByteArray("90,A,80,B  ,70,  C,60,D\r\n") << p << n;
    QTest::newRow("negative scores and signs")
        << QByteArray("+5,\"A\",-0,\"B\",-7,\"C\",-32768,\"D\"\r\n") << QList<int>{5, 0, -7, -32768}
        << n;
    // 80.5 ties down to the even 80 and 81.5 up to the even 82. 32767.4 is in range once it is
    // rounded.
    QTest::newRow("decimals round half to even")
        << QByteArray("80.5,\"A\",81.5,\"B\",1e2,\"C\",32767.4,\"D\"\r\n")
        << QList<int>{80, 82, 100, 32767} << n;
    QTest::newRow("a quoted name holds commas and spaces")
        << QByteArray("90,\" a, b \",80,\"\",70,\",\",60,\"D\"\r\n") << p
        << QStringList{" a, b ", "", ",", "D"};
    // The bytes 0x81 0x60 read as the full-width tilde and not as the wave dash, which is how the
    // Windows variant of Shift-JIS maps them.
    QTest::newRow("kanji and half-width kana")
        << QByteArray(
               "90,\"\x8e\x52\x93\x63\",80,\"\xb6\xc0\xb6\xc5\",70,\"\x81\x60\",60,\"D\"\r\n")
        << p
        << QStringList{QStringLiteral("山田"), QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("～"), "D"};
    QTest::newRow("a lone lead byte at the end of an unquoted name")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\x82") << p
        << QStringList{"A", "B", "C", QString(QChar::ReplacementCharacter)};
    // The two NULs are joined on as a QByteArray of their own, because a plain literal turned into
    // a QByteArray ends at its first NUL. The expected text needs its explicit length of 3 for the
    // same reason.
    QTest::newRow("NUL bytes inside a name")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D") + QByteArray(2, '\0') + "\"\r\n"
        << p << QStringList{"A", "B", "C", QString::fromLatin1("D\0\0", 3)};
    // A saved name stands between plain double quotes, so one kept inside the name would close it
    // early at the next load. The full-width quote looks alike and can be saved.
    QTest::newRow("a hand-written quote in an unquoted name is filed full-width")
        << QByteArray("90,A\"1,80,\"B\",70,\"C\",60,\"D\"\r\n") << p
        << QStringList{QStringLiteral("A＂1"), "B", "C", "D"};
    QTest::newRow("a name over several lines is filed on one")
        << QByteArray("90,\"A\r\n1\",80,\"B\",70,\"C\",60,\"D\"\r\n") << p
        << QStringList{QStringLiteral("A 1"), "B", "C", "D"};
    // The 10 MB come after the eighth field and do no harm. The same amount inside a name or in
    // front of the first field is refused, as the rows for damaged files show.
    QTest::newRow("a table followed by a 10 MB line")
        << ShippedLike + QByteArray(10 << 20, 'x') << p << n;
}

void TestScores::loadtableReadsEveryFormToTheSameTable() {
    // The one-line form the game writes, the eight-line form and hand-written variations read
    // to the same table, shown on the board, without a message.
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, points);
    QFETCH(QStringList, names);
    PlayFolder folder;
    folder.write(TableFile, file);
    Labels labels;

    loadtable(labels.board());

    QCOMPARE(messages, QStringList());
    QCOMPARE(tableScores(), points);
    QCOMPARE(tableNames(), names);
    QCOMPARE(labels.scores(), points);
    QCOMPARE(labels.names(), names);
    // scores() reads past the leading space, so this line checks the caption itself. The
    // comparison after it shows that loading does not rewrite the file, even where a name was
    // changed on reading.
    QCOMPARE(labels.score[0]->text(), rt::Str(rt::Integer(points[0])));
    QCOMPARE(folder.read(TableFile), file);
}

void TestScores::loadtableShowsBadBytesAsReplacementCharacters() {
    // Bytes that are no Shift-JIS are no error: they show as replacement characters.
    PlayFolder folder;
    // 0xff and 0x80 are marked one by one and the x is kept. 0x82 begins a pair, but the quote
    // after it cannot complete one and must still close the name. 0x85 0x40 has the form of a pair
    // with no character assigned, so its two bytes give a single mark.
    folder.write(TableFile, "90,\"\xff\x80x\",80,\"\x82\",70,\"\x85\x40\",60,\"D\"\r\n");
    Labels labels;
    loadtable(labels.board());
    QCOMPARE(messages, QStringList());
    const QChar bad = QChar::ReplacementCharacter;
    QCOMPARE(labels.names(),
             (QStringList{QString(bad) + bad + u'x', QString(bad), QString(bad), "D"}));
}

void TestScores::aMissingFileGivesAnEmptyTableAndTheFirstSaveCreatesIt() {
    // Without hyo.txt the game starts with four places of 0 and no names, silently; the
    // first save creates the file.
    PlayFolder folder;
    Labels labels;
    // Old values go in first, so the zeros below prove that loadtable cleared the table and not
    // merely that init did.
    setTable({90, 80, 70, 60}, {"A", "B", "C", "D"});
    loadtable(labels.board());
    QCOMPARE(messages, QStringList());
    QCOMPARE(tableScores(), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(tableNames(), (QStringList{"", "", "", ""}));
    QCOMPARE(labels.score[3]->text(), QStringLiteral(" 0"));
    QCOMPARE(labels.name[3]->text(), QString());
    QVERIFY(!QFile::exists(folder.path(TableFile)));

    QVERIFY(savetable());
    QCOMPARE(folder.read(TableFile), QByteArray("0,\"\",0,\"\",0,\"\",0,\"\"\r\n"));
    // The table is the one file in the folder: the save left no temporary file behind and made no
    // backup where there was nothing to keep.
    QCOMPARE(QDir(folder.path(".")).entryList(QDir::Files), QStringList{TableFile});
}

void TestScores::aDamagedFileSaysWhyAndGivesAnEmptyTable_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an empty file")
        << QByteArray() << QStringLiteral("項目が 8 つありません（読めたのは 0 つです）");
    QTest::newRow("seven fields") << QByteArray("90,\"A\",80,\"B\",70,\"C\",60\r\n")
                                  << QStringLiteral("項目が 8 つありません（読めたのは 7 つです）");
    // Fields are counted from 1 over scores and names together, so the second score is field 3. It
    // ends in the letter O and is refused as a whole, unlike with Val, which would read the 8 at
    // its start.
    QTest::newRow("a score that is not a number")
        << QByteArray("90,\"A\",8O,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("3 番目の項目「8O」が数ではありません");
    QTest::newRow("an empty score") << QByteArray(",\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
                                    << QStringLiteral("1 番目の項目「」が数ではありません");
    QTest::newRow("a quoted score") << QByteArray("\"90\",\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
                                    << QStringLiteral("1 番目の項目「\"90\"」が数ではありません");
    QTest::newRow("only a line end")
        << QByteArray("\r\n") << QStringLiteral("項目が 8 つありません（読めたのは 0 つです）");
    QTest::newRow("a quote in the middle of a score")
        << QByteArray("9\"0,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「9\"0」が数ではありません");
    QTest::newRow("two signs") << QByteArray("90,\"A\",+-80,\"B\",70,\"C\",60,\"D\"\r\n")
                               << QStringLiteral("3 番目の項目「+-80」が数ではありません");
    // A tab is not skipped as a space is. It stays part of the field, and the message shows the
    // control character as a replacement character.
    QTest::newRow("a tab before a score")
        << QByteArray("\t90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「\uFFFD90」が数ではありません");
    // Read as Shift-JIS the three bytes are text: 0xef 0xbb form one bad pair and 0xbf is a
    // half-width kana. They stick to the 90 and make it no number. The literal is split because
    // the digits 90 would otherwise be taken into the hex escape.
    QTest::newRow("a UTF-8 byte order mark")
        << QByteArray("\xef\xbb\xbf"
                      "90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「\uFFFDｿ90」が数ではありません");
    QTest::newRow("1e9") << QByteArray("1e9,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
                         << QStringLiteral(
                                "1 番目の項目「1e9」が -32768 から 32767 の範囲にありません");
    QTest::newRow("a score above the Integer range")
        << QByteArray("32768,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「32768」が -32768 から 32767 の範囲にありません");
    QTest::newRow("a score below the Integer range")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",-32769,\"D\"\r\n")
        << QStringLiteral("7 番目の項目「-32769」が -32768 から 32767 の範囲にありません");
    // The value is too large even for a double, and it must still be reported as out of range and
    // not as no number.
    QTest::newRow("a huge exponent") << QByteArray("1e999,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
                                     << QStringLiteral("1 番目の項目「1e999」が -32768");
    QTest::newRow("a half that rounds out of range")
        << QByteArray("32767.5,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("範囲にありません");
    QTest::newRow("an unclosed quote")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\r\n")
        << QStringLiteral("8 番目の項目の名前が「\"」で閉じられていません");
    QTest::newRow("a lone lead byte in an unclosed quote at the end")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"\x82")
        << QStringLiteral("8 番目の項目の名前が「\"」で閉じられていません");
    // 256 characters are one more than a name may have.
    QTest::newRow("a name too long")
        << "90,\"" + QByteArray(256, 'n') + "\",80,\"B\",70,\"C\",60,\"D\""
        << QStringLiteral("2 番目の項目の名前が 255 文字を超えています");
    QTest::newRow("NUL bytes") << QByteArray(64, '\0') << QStringLiteral("1 番目の項目「");
    QByteArray garbage;
    // A fixed start value yields the same 4096 bytes in each run, so a failure can be repeated.
    // The top byte is used because the low bits of such a generator repeat in short cycles. This
    // row names no reason, which leaves the fixed parts of the message to be checked.
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    QTest::newRow("binary garbage") << garbage << QString();
    // The message quotes only the beginning of the field; quoting it whole would put ten million
    // digits into the box.
    QTest::newRow("a 10 MB line") << QByteArray(10 << 20, '7')
                                  << QStringLiteral("1 番目の項目「77777777777777777777…」");
    // A name that does not end within the size limit gets this message and not the one about 255
    // characters. The limit also covers the spaces in the next row, although a good table follows
    // them.
    QTest::newRow("a 10 MB name") << "90,\"" + QByteArray(10 << 20, 'n') + "\""
                                  << QStringLiteral("ファイルが大きすぎます");
    QTest::newRow("a 10 MB run of spaces")
        << QByteArray(10 << 20, ' ') + ShippedLike << QStringLiteral("ファイルが大きすぎます");
}

void TestScores::aDamagedFileSaysWhyAndGivesAnEmptyTable() {
    // A file that holds no table names itself and the reason in one message, the game goes on
    // with an empty table, and the file stays as it was.
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    PlayFolder folder;
    folder.write(TableFile, file);
    Labels labels;
    setTable({90, 80, 70, 60}, {"A", "B", "C", "D"});

    loadtable(labels.board());

    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(
                 QStringLiteral("得点表のファイル「hyo.txt」を読み込めませんでした。\n")),
             qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(reason), qPrintable(messages[0]));
    QVERIFY(messages[0].contains(QStringLiteral("「hyo.txt.bak」として残します")));
    QCOMPARE(tableScores(), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(labels.names(), (QStringList{"", "", "", ""}));
    QCOMPARE(labels.score[0]->text(), QStringLiteral(" 0"));
    // Loading only announces the backup; it is the later save that makes it. Until then the file
    // has to stay as it is.
    QCOMPARE(folder.read(TableFile), file);
}

void TestScores::theBoardIsEmptyWhenTheMessageTellsWhy() {
    // The message about a damaged file speaks of the empty table already on the board.
    PlayFolder folder;
    folder.write(TableFile, "90,\"A\"");
    Labels labels;
    setTable({90, 80, 70, 60}, {"A", "B", "C", "D"});
    // The old names are shown first, so the handler would pick up A to D if the message came
    // before the board was emptied. It reads the labels while loadtable is still running.
    showtable(labels.board());
    QStringList namesWhenTold;
    rt::setMsgBoxHandler([&](const rt::Message &) { namesWhenTold = labels.names(); });
    loadtable(labels.board());
    QCOMPARE(namesWhenTold, (QStringList{"", "", "", ""}));
}

void TestScores::aFolderInPlaceOfTheFileSaysWhy() {
    // A hyo.txt that cannot be opened is reported like a damaged one, and a save does not
    // destroy it.
    PlayFolder folder;
    QDir(folder.path(".")).mkdir(TableFile);
    Labels labels;
    loadtable(labels.board());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("ファイルを開けません")), qPrintable(messages[0]));
    QCOMPARE(tableScores(), (QList<int>{0, 0, 0, 0}));

    messages.clear();
    // 50 goes to slot 0 of the empty table. The save that fails returns false and reports once,
    // and the entry remains in the table.
    putentry(QStringLiteral("A"), 50, 0);
    QVERIFY(!savetable());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("得点表を保存しませんでした")),
             qPrintable(messages[0]));
    QVERIFY(QFileInfo(folder.path(TableFile)).isDir());
    QCOMPARE(int(hiscore[0]), 50);
}

namespace {
// Switches the C library's numbers to a locale whose decimal point is a comma, as on a German
// desktop; glibc builds one from its sources if the machine has none ready. False if neither.
bool useCommaDecimals(const QTemporaryDir &dir) {
    // setlocale returns null for a locale that is not installed, so the first name that exists is
    // taken. On success the new locale stays in force, and the caller has to put the old one back.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    const QString made = dir.filePath(QStringLiteral("de_DE.UTF-8"));
    if (QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), made}) != 0)
        return false;
    // glibc looks for locales in the folders LOCPATH names, so the variable must be set before the
    // call that follows.
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}
} // namespace

void TestScores::decimalsReadTheSameWhateverTheLocale() {
    // Qt gives the C library the desktop's locale; a hand-written decimal in the file still
    // reads with a point, so the same file gives the same table on every desktop.
    QTemporaryDir localeDir;
    // Copied at once, because a later setlocale call may overwrite the string this one returned.
    const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!useCommaDecimals(localeDir))
        QSKIP("no locale with a decimal comma can be had here");
    QCOMPARE(std::localeconv()->decimal_point, ",");
    PlayFolder folder;
    // 81.5 is the telling value: a parser waiting for a comma would stop at 81, while the right
    // reading rounds to 82. 80.5 gives 80 either way. -.5e1 is -5, written without a digit before
    // the point.
    folder.write(TableFile, "80.5,\"A\",81.5,\"B\",-.5e1,\"C\",60,\"D\"\r\n");
    Labels labels;
    loadtable(labels.board());
    // Taken now, because the second load fails and leaves an empty table.
    const QList<int> scores = tableScores();
    const double fromCaption = rt::Val(QStringLiteral(" 3.5 points"));

    folder.write(TableFile, "32767.5,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n");
    loadtable(labels.board());
    // The locale belongs to the whole process and a failing QCOMPARE returns at once, so it is put
    // back before the results are compared.
    std::setlocale(LC_NUMERIC, previous.constData());

    QCOMPARE(scores, (QList<int>{80, 82, -5, 60}));
    QCOMPARE(fromCaption, 3.5);
    QCOMPARE(messages.size(), 1); // 32767.5 rounds to 32768, out of range
    QVERIFY2(messages[0].contains(QStringLiteral("範囲にありません")), qPrintable(messages[0]));
}

void TestScores::aDamagedFileIsKeptAsBackupBeforeASaveReplacesIt() {
    // The unreadable file is never silently destroyed: the save that replaces it keeps it as
    // hyo.txt.bak first.
    PlayFolder folder;
    const QByteArray damaged("90,\"A\",eighty,\"B\"\r\n\x82\xff");
    folder.write(TableFile, damaged);
    // A backup is already there, and it must give way to the file that is damaged now.
    folder.write(BackupFile, "an older backup");
    Labels labels;
    loadtable(labels.board());
    QCOMPARE(messages.size(), 1);

    putentry(QStringLiteral("NEW"), 42, 0);
    QVERIFY(savetable());
    // This is still the one message from loading: a save that succeeds says nothing, even when it
    // makes a backup.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(folder.read(BackupFile), damaged);
    QCOMPARE(folder.read(TableFile), QByteArray("42,\"NEW\",0,\"\",0,\"\",0,\"\"\r\n"));
}

void TestScores::aValidFileIsReplacedWithoutBackup() {
    // Only a file that holds no table is kept; a good one is simply replaced.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    Labels labels;
    loadtable(labels.board());
    putentry(QStringLiteral("E"), 65, 3);
    QVERIFY(savetable());
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",80,\"B\",70,\"C\",65,\"E\"\r\n"));
    QVERIFY(!QFile::exists(folder.path(BackupFile)));
}

void TestScores::aSaveThatCannotKeepTheDamagedFileLeavesItAlone() {
    // If the damaged file cannot be kept, it is not replaced either; the message says so and
    // the table keeps the entry.
    PlayFolder folder;
    folder.write(TableFile, "garbage");
    // A folder under the backup's name keeps a file from taking that name, so the damaged file
    // cannot be kept.
    QDir(folder.path(".")).mkdir(BackupFile);
    Labels labels;
    loadtable(labels.board());
    messages.clear();
    putentry(QStringLiteral("E"), 65, 0);
    QVERIFY(!savetable());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(
        messages[0].startsWith(QStringLiteral("読めないファイル「hyo.txt」を「hyo.txt.bak」として"
                                              "残せなかったので、得点表を保存しませんでした")),
        qPrintable(messages[0]));
    QCOMPARE(folder.read(TableFile), QByteArray("garbage"));
    QCOMPARE(int(hiscore[0]), 65);
}

void TestScores::aFailedSaveSaysWhyAndTheBoardKeepsTheEntry() {
    // A save that cannot write names the file and the reason; the game goes on and the board
    // keeps the entry. (The folder is gone, so not even the temporary file can be made.)
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    Labels labels;
    loadtable(labels.board());
    QDir(folder.path(".")).mkdir("gone");
    // No file can be created in a working folder that has been removed, not even by root, whom
    // missing permissions would not stop. The table is loaded before this, while hyo.txt can still
    // be found.
    QDir::setCurrent(folder.path("gone"));
    QVERIFY(QDir(folder.path("gone")).removeRecursively());

    score = 95;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    QVERIFY(form);
    // Drops the announcement of first place, so that only what the save reports is counted.
    messages.clear();
    // The board shows the entry before the save is tried.
    QStringList namesWhenTold;
    rt::setMsgBoxHandler([&](const rt::Message &m) {
        messages << m.text;
        namesWhenTold = labels.names();
    });
    QTest::keyClicks(form->Text1, "ACE");
    QTest::mouseClick(form->Command1, Qt::LeftButton);

    QCOMPARE(messages.size(), 1);
    QCOMPARE(namesWhenTold, (QStringList{"ACE", "A", "B", "C"}));
    QVERIFY2(messages[0].startsWith(
                 QStringLiteral("得点表をファイル「hyo.txt」に保存できませんでした（")),
             qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(QStringLiteral("得点表は画面のまま続けます")),
             qPrintable(messages[0]));
    QCOMPARE(labels.names(), (QStringList{"ACE", "A", "B", "C"}));
    QCOMPARE(labels.scores(), (QList<int>{95, 90, 80, 70}));
    QCOMPARE(folder.read(TableFile), ShippedLike);
}

void TestScores::savetableWritesTheExactBytes_data() {
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("one first place") << QList<int>{96, 0, 0, 0} << QStringList{"ABC", "", "", ""}
                                     << QByteArray("96,\"ABC\",0,\"\",0,\"\",0,\"\"\r\n");
    QTest::newRow("negative and extreme scores")
        << QList<int>{32767, -1, -32768, 0} << QStringList{"a", "b", "c", "d"}
        << QByteArray("32767,\"a\",-1,\"b\",-32768,\"c\",0,\"d\"\r\n");
    QTest::newRow("Shift-JIS names")
        << QList<int>{90, 80, 70, 60}
        << QStringList{QStringLiteral("山田"), QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("a,b"),
                       QStringLiteral("①髙")}
        << QByteArray("90,\"\x8e\x52\x93\x63\",80,\"\xb6\xc0\xb6\xc5\",70,\"a,b\",60,"
                      "\"\x87\x40\xfb\xfc\"\r\n");
}

void TestScores::savetableWritesTheExactBytes() {
    // One line: single commas, no spaces, names in double quotes, Shift-JIS, CR LF.
    QFETCH(QList<int>, points);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, file);
    PlayFolder folder;
    // Each entry goes in at slot 0 and pushes the earlier ones down, so they are filed from last
    // to first: for 96, 0, 0, 0 the three zeros come before the 96. putentry is used instead of
    // setTable so that the names pass through the same filing as in the game.
    for (int i = 0; i < 4; ++i)
        putentry(names[3 - i], rt::Integer(points[3 - i]), 0);
    QVERIFY(savetable());
    QCOMPARE(folder.read(TableFile), file);
}

void TestScores::nameBytesSurviveALoadAndASave() {
    // Every name read from the file goes back byte for byte, wherever it moves: kanji,
    // half-width kana, commas, and even bytes that are no Shift-JIS.
    PlayFolder folder;
    const QByteArray names[4] = {"\x8e\x52\x93\x63\x91\xbe\x98\x59", "\xb6\xde\xd9\xc4\xd7\xdd",
                                 "a,b, c", "\xff\x80\x82"};
    folder.write(TableFile, "90,\"" + names[0] + "\",80,\"" + names[1] + "\",70,\"" + names[2] +
                                "\",60,\"" + names[3] + "\"\r\n");
    Labels labels;
    loadtable(labels.board());
    QCOMPARE(messages, QStringList());
    // X on top moves the first three names down one place and drops the fourth, so the saved line
    // ends with names[2].
    putentry(QStringLiteral("X"), 95, 0);
    QVERIFY(savetable());
    QCOMPARE(folder.read(TableFile), "95,\"X\",90,\"" + names[0] + "\",80,\"" + names[1] +
                                         "\",70,\"" + names[2] + "\"\r\n");

    // These two entries are never saved. The load must discard them and bring back X in slot 0,
    // which puts the first two names of the original file in slots 1 and 2.
    putentry(QStringLiteral("Y"), 99, 0);
    putentry(QStringLiteral("Z"), 98, 1);
    loadtable(labels.board()); // the saved file, not the unsaved entries
    QCOMPARE(labels.names()[1], QStringLiteral("山田太郎"));
    QCOMPARE(labels.names()[2], QStringLiteral("ｶﾞﾙﾄﾗﾝ"));
}

void TestScores::awkwardNamesReadBackAsTheBoardShowsThem_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filed");
    const QChar bad = QChar::ReplacementCharacter;
    QTest::newRow("kanji") << QStringLiteral("山田太郎") << QStringLiteral("山田太郎");
    QTest::newRow("half-width kana") << QStringLiteral("ｶﾞﾙﾄﾗﾝ") << QStringLiteral("ｶﾞﾙﾄﾗﾝ");
    QTest::newRow("commas") << QStringLiteral("a,b,,c,") << QStringLiteral("a,b,,c,");
    QTest::newRow("spaces around") << QStringLiteral("  a  ") << QStringLiteral("  a  ");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("double quotes") << QStringLiteral("say \"hi\"") << QStringLiteral("say ＂hi＂");
    QTest::newRow("only a quote") << QStringLiteral("\"") << QStringLiteral("＂");
    QTest::newRow("a line break") << QStringLiteral("上\n下") << QStringLiteral("上 下");
    // CR LF becomes one space and not two; the lone CR gives one as well.
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a b c");
    QTest::newRow("a trailing Enter") << QStringLiteral("ABC\n") << QStringLiteral("ABC ");
    QTest::newRow("Unicode line separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c");
    // There is one question mark per character, not per UTF-16 unit: the emoji takes two units in
    // a QString.
    QTest::newRow("accents and emoji") << QStringLiteral("é😀.") << QStringLiteral("??.");
    QTest::newRow("a replacement character") << QString(bad) << QStringLiteral("?");
    // Neither character can be encoded here, but each has a near twin that can, so the twin is
    // filed instead of a question mark.
    QTest::newRow("wave dash and minus") << QStringLiteral("〜−") << QStringLiteral("～－");
    QTest::newRow("backslash and tilde") << QStringLiteral("\\~") << QStringLiteral("\\~");
    QTest::newRow("NEC and IBM characters") << QStringLiteral("①Ⅹ髙") << QStringLiteral("①Ⅹ髙");
    QTest::newRow("a tab") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    // The limit counts characters, not bytes: 255 of these take 510 bytes in the file. loadtable
    // refuses a longer name as damage, so filing all 300 would cost the whole table at the next
    // load.
    QTest::newRow("a name too long") << QString(300, u'長') << QString(255, u'長');
}

void TestScores::awkwardNamesReadBackAsTheBoardShowsThem() {
    // Whatever was typed, what the board shows after the save is exactly what the next load
    // reads back.
    QFETCH(QString, typed);
    QFETCH(QString, filed);
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    Labels labels;
    loadtable(labels.board());
    putentry(typed, 85, 1);
    showtable(labels.board());
    QVERIFY(savetable());
    const QStringList shown = labels.names();
    QCOMPARE(shown[1], filed);

    Labels again;
    loadtable(again.board());
    QCOMPARE(messages, QStringList());
    QCOMPARE(again.names(), shown);
    QCOMPARE(again.scores(), (QList<int>{90, 85, 80, 70}));
    // chopped(2) takes off the closing CR LF. A line feed still found after that would mean that a
    // name had broken the single line.
    QVERIFY(!folder.read(TableFile).chopped(2).contains('\n'));
}

// The substitution has to be stable: a twin that could not be encoded would itself turn into a
// question mark when it is filed.
void TestScores::everyTwinIsHeldByShiftJis() {
    // The characters that stand in for unencodable ones are themselves filed as they are.
    for (QChar c : QStringLiteral("～∥－―￠￡￢＂"))
        QCOMPARE(fileable(QString(c)), QString(c));
}

void TestScores::nameWindowIsLaidOutAsDesigned() {
    // The window and its three controls stand where and as the design puts them.
    Labels labels;
    // init left an empty table, so 50 beats the fourth place and opens the window. Nothing is
    // saved in this test, so it needs no folder.
    score = 50;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("最高得点登録"));
    // At 15 twips to the pixel the window is 275 by 110 pixels large and stands at (224, 208).
    QCOMPARE(form->size(), QSize(rt::toPixels(4125), rt::toPixels(1650)));
    QCOMPARE(form->pos(), QPoint(rt::toPixels(3360), rt::toPixels(3120)));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 192, 192));
    QVERIFY(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(!form->isModal());
    QCOMPARE(form->Label1->text(), QStringLiteral("名前"));
    QCOMPARE(form->Label1->geometry(), rt::pixelRect(540, 405, 690, 330));
    QCOMPARE(form->Text1->geometry(), rt::pixelRect(1620, 360, 1950, 420));
    QCOMPARE(form->Text1->toPlainText(), QString());
    QCOMPARE(form->Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form->Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(form->Command1->text(), QStringLiteral("ＯＫ"));
    QCOMPARE(form->Command1->geometry(), rt::pixelRect(1665, 1215, 1095, 330));
    // In a dialog a push button can take the Enter key unless both properties are off, and Enter
    // has to remain a line break in the name box.
    QVERIFY(!form->Command1->isDefault());
    QVERIFY(!form->Command1->autoDefault());
    for (QWidget *w : {static_cast<QWidget *>(form->Label1), static_cast<QWidget *>(form->Text1),
                       static_cast<QWidget *>(form->Command1)}) {
        // font() returns the family that was asked for and not the installed face that replaces
        // it, so the check holds on machines without this font.
        QCOMPARE(w->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(w->font().pointSizeF(), 14.25);
    }
    QCOMPARE(form->focusWidget(), form->Text1);
}

void TestScores::okFilesTheTypedNameAndSaves() {
    // Typing a name and clicking OK inserts it at its place, refreshes the board, saves the
    // file and unloads the window.
    PlayFolder folder;
    folder.write(TableFile, "90,\"A\",80,\"B\",80,\"C\",70,\"D\"\r\n");
    Labels labels;
    loadtable(labels.board());
    // 80 ties with slots 1 and 2 and beats the 70, so it goes to slot 3 and D drops out.
    score = 80;
    checkentry(labels.board());
    QCOMPARE(messages.last(), QStringLiteral("第 4位です。名前を入力して下さい。"));
    Form3 *form = Form3::current();
    QVERIFY(form);

    QTest::keyClicks(form->Text1, "Ann ");
    commitText(form->Text1, QStringLiteral("山田ｶﾅ"));
    QTest::mouseClick(form->Command1, Qt::LeftButton);

    QCOMPARE(labels.scores(), (QList<int>{90, 80, 80, 80}));
    QCOMPARE(labels.names(), (QStringList{"A", "B", "C", QStringLiteral("Ann 山田ｶﾅ")}));
    QCOMPARE(folder.read(TableFile),
             QByteArray("90,\"A\",80,\"B\",80,\"C\",80,\"Ann \x8e\x52\x93\x63\xb6\xc5\"\r\n"));
    // The entry, the board and the file are finished when the click returns; only the deletion of
    // the window is still pending.
    unload();
    QVERIFY(!Form3::current());
}

void TestScores::enterAddsALineBreakInsteadOfPressingOk() {
    // OK is not the default button: Enter in the name box is a line break, filed as a space.
    PlayFolder folder;
    Labels labels;
    score = 60;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    QTest::keyClicks(form->Text1, "AB");
    QTest::keyClick(form->Text1, Qt::Key_Return);
    QTest::keyClicks(form->Text1, "CD");
    QTest::keyClick(form->Text1, Qt::Key_Enter);
    // Carries out a pending deletion, if there is one, so the next check would notice if either
    // key, the main Return or the Enter of the keypad, had closed the window.
    unload();
    QCOMPARE(Form3::current(), form);
    QCOMPARE(form->Text1->toPlainText(), QStringLiteral("AB\nCD\n"));
    QVERIFY(!QFile::exists(folder.path(TableFile)));

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(labels.names()[0], QStringLiteral("AB CD "));
    QCOMPARE(folder.read(TableFile), QByteArray("60,\"AB CD \",0,\"\",0,\"\",0,\"\"\r\n"));
}

void TestScores::tabMovesToOkInsteadOfTyping() {
    // Focus cycles between the name box and OK; Tab types nothing.
    Labels labels;
    score = 60;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    form->activateWindow();
    form->Text1->setFocus();
    QTest::keyClicks(form->Text1, "A");
    QTest::keyClick(form->Text1, Qt::Key_Tab);
    QCOMPARE(form->Text1->toPlainText(), QStringLiteral("A"));
    // focusWidget() names the focus within this window, even if the window system has not made the
    // window active.
    QCOMPARE(form->focusWidget(), form->Command1);
}

void TestScores::closingByTheFrameFilesNothing() {
    // Closing the window by its frame unloads it; the table and the file stay as they were.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    Labels labels;
    loadtable(labels.board());
    score = 99;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    QTest::keyClicks(form->Text1, "NOBODY");
    // close() returns true only when the window accepts being closed. Its deletion still waits for
    // the event loop, hence unload() after it.
    QVERIFY(form->close());
    unload();
    QVERIFY(!Form3::current());
    QCOMPARE(tableScores(), (QList<int>{90, 80, 70, 60}));
    QCOMPARE(labels.names(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(folder.read(TableFile), ShippedLike);
}

void TestScores::eachShowingAfterAnUnloadStartsAfresh() {
    // After an unload the next qualifying game gets a new, empty window.
    Labels labels;
    score = 50;
    checkentry(labels.board());
    // A QPointer turns null when its window is deleted. A raw pointer could not tell, and the next
    // window might even get the same address.
    QPointer<Form3> first = Form3::current();
    QTest::keyClicks(first->Text1, "OLD");
    first->close();
    unload();
    QVERIFY(!first);
    // The first game was never filed, so the shared score is still 50 against an empty table and
    // qualifies again.
    checkentry(labels.board());
    QVERIFY(Form3::current());
    QCOMPARE(Form3::current()->Text1->toPlainText(), QString());
}

void TestScores::aSecondQualifyingGameBringsTheSameWindowForward() {
    // A second qualifying game while the window is open brings the same window forward, with
    // what was typed; OK files the newer game at its place.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    Labels labels;
    loadtable(labels.board());
    score = 95;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    QTest::keyClicks(form->Text1, "KEEP");
    // The 95 has not been filed, so 65 is measured against 90, 80, 70, 60 and lands in slot 3. It
    // takes the place of the 95 in the window, and OK files 65 alone.
    score = 65;
    checkentry(labels.board());
    QCOMPARE(Form3::current(), form);
    QCOMPARE(messages, (QStringList{QStringLiteral("第 1位です。名前を入力して下さい。"),
                                    QStringLiteral("第 4位です。名前を入力して下さい。")}));
    QCOMPARE(form->Text1->toPlainText(), QStringLiteral("KEEP"));
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(labels.scores(), (QList<int>{90, 80, 70, 65}));
    QCOMPARE(labels.names()[3], QStringLiteral("KEEP"));
}

void TestScores::clearWhileTheWindowIsOpenFilesTheQualifyingGame() {
    // A Clear meanwhile resets the shared score to 0 and reloads the table; OK still files
    // the score and place of the game that qualified.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    Labels labels;
    loadtable(labels.board());
    score = 85;
    checkentry(labels.board());
    Form3 *form = Form3::current();
    QTest::keyClicks(form->Text1, "CLR");

    score = 0; // what the main window's reset does to the shared state
    loadtable(labels.board());

    QTest::mouseClick(form->Command1, Qt::LeftButton);
    // The window still holds 85 and slot 1 from the moment it opened. Had OK used the shared
    // score, a 0 would stand here.
    QCOMPARE(labels.scores(), (QList<int>{90, 85, 80, 70}));
    QCOMPARE(labels.names(), (QStringList{"A", "CLR", "B", "C"}));
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",85,\"CLR\",80,\"B\",70,\"C\"\r\n"));
}

// Supplies a main with a QApplication, which has to exist before the first widget is created.
QTEST_MAIN(TestScores)
#include "tst_scores.moc"
