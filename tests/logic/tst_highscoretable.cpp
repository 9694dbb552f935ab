// The high-score table and its file: reading every form of it, saying why a file holds none,
// the place of a new score, the entries put in, and the exact bytes a save writes.
#include "logic/fields.h"
#include "logic/files.h"
#include "logic/highscoretable.h"
#include "logic/systemfile.h"
#include "logic/textfile.h"

#include "playfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A table read from a file of these places.
void setTable(HighScoreTable &table, const QList<int> &points, const QStringList &names = {}) {
    FieldWriter line;
    for (int i = 0; i < Standings::Places; ++i) {
        line.writeInteger(Integer(points[i]));
        line.writeText(toShiftJis(i < names.size() ? names[i] : QString()));
    }
    const Result read = table.read(line.line());
    QVERIFY2(read.isDone(), qPrintable(read.reason()));
}

QList<int> pointsOf(const HighScoreTable &table) {
    QList<int> scores;
    for (int i = 0; i < Standings::Places; ++i)
        scores << table.board().entry(i).points;
    return scores;
}

QStringList namesOf(const HighScoreTable &table) {
    QStringList names;
    for (int i = 0; i < Standings::Places; ++i)
        names << table.board().entry(i).name;
    return names;
}

const QByteArray ShippedLike = "90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n";
} // namespace

class TestHighScoreTable : public QObject {
    Q_OBJECT
    HighScoreTable table;

private slots:
    void init() { table.clear(); }

    void aScoreFindsItsPlaceBelowEveryEqualOne_data();
    void aScoreFindsItsPlaceBelowEveryEqualOne();
    void entriesGoWhereTheirScoresBelongAndTheFourthDropsOut_data();
    void entriesGoWhereTheirScoresBelongAndTheFourthDropsOut();

    void loadReadsEveryFormToTheSameTable_data();
    void loadReadsEveryFormToTheSameTable();
    void loadShowsBadBytesAsReplacementCharacters();
    void aMissingFileGivesAnEmptyTableAndTheFirstSaveCreatesIt();
    void aDamagedFileSaysWhyAndGivesAnEmptyTable_data();
    void aDamagedFileSaysWhyAndGivesAnEmptyTable();
    void aFolderInPlaceOfTheFileSaysWhy();
    void decimalsReadTheSameWhateverTheLocale();
    void aDamagedFileIsKeptAsBackupBeforeASaveReplacesIt();
    void aDamagedFileAlreadyKeptIsNotKeptTwice();
    void aValidFileIsReplacedWithoutBackup();
    void aSaveThatCannotKeepTheDamagedFileLeavesItAlone();
    void withoutHardLinksTheDamagedFileIsCopiedBeforeItIsReplaced();
    void aReadThatFailsUnderTheLockFailsTheSave();
    void aFileThatCannotBeLookedAtIsNeverTakenForNone();
    void aFileHoldingMoreThanTheTableIsKeptBeforeTheFirstSave_data();
    void aFileHoldingMoreThanTheTableIsKeptBeforeTheFirstSave();

    void anEntryGoesWhereItsScoreBelongsInTheFileAsItIsNow_data();
    void anEntryGoesWhereItsScoreBelongsInTheFileAsItIsNow();
    void aSaveWaitsWhileAnotherGameSaves();
    void aGameStoppedWhileItHoldsTheLockHoldsNoEntryBack();
    void aFailedSaveKeepsTheEntryUntilItCanBeSaved();
    void theEndWaitsBrieflyForTheLockThenLeavesTheEntriesForTheNextGame();
    void aLockLetGoDuringTheEndsWaitSavesAtOnce();
    void leftEntriesOfSomeoneElseOrDamagedAreNotMerged();
    void onlyTheGamesOwnStaleTemporaryFilesAreRemoved();

    void aPipeOrADeviceIsNeitherReadNorReplaced_data();
    void aPipeOrADeviceIsNeitherReadNorReplaced();
    void throughALinkTheFileItNamesIsReadAndReplaced();
    void aLinkSomeoneElsePutInASharedFolderIsNeverFollowed_data();
    void aLinkSomeoneElsePutInASharedFolderIsNeverFollowed();
    void aFolderThatTakesNoNewFileGetsTheTableRewrittenInPlace_data();
    void aFolderThatTakesNoNewFileGetsTheTableRewrittenInPlace();

    void aNewFileIsOneItsOwnerCanReadAndWrite_data();
    void aNewFileIsOneItsOwnerCanReadAndWrite();
    void aTableItsOwnerCannotReadIsKeptAndNeverLost();
    void saveWritesTheExactBytes_data();
    void saveWritesTheExactBytes();
    void nameBytesSurviveALoadAndASave();
    void awkwardNamesReadBackAsTheBoardShowsThem_data();
    void awkwardNamesReadBackAsTheBoardShowsThem();
    void everyTwinIsHeldByShiftJis();

private:
    // The slot a game of these points takes, or -1 if it does not enter.
    int placeOf(int points) const {
        const Standings board = table.board();
        return board.enters(Integer(points)) ? board.placeFor(Integer(points)) : -1;
    }
};

void TestHighScoreTable::aScoreFindsItsPlaceBelowEveryEqualOne_data() {
    QTest::addColumn<QList<int>>("table");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("place"); // slot, or -1 for no entry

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
    QTest::newRow("0 beats a negative table") << QList<int>{-5, -10, -20, -30} << 0 << 0;
    // A hand-edited table out of order: the place is among the scores in their order, and only
    // a score above the lowest enters.
    const QList<int> edited = {10, 99, 50, 70};
    QTest::newRow("out of order, below the best") << edited << 96 << 1;
    QTest::newRow("out of order, between") << edited << 60 << 2;
    QTest::newRow("out of order, above the lowest only") << edited << 11 << 3;
    QTest::newRow("out of order, a tie with the lowest") << edited << 10 << -1;
}

void TestHighScoreTable::aScoreFindsItsPlaceBelowEveryEqualOne() {
    // A score that beats the fourth place goes below every equal score and above the first
    // smaller one; any other does not enter.
    QFETCH(QList<int>, table);
    QFETCH(int, points);
    QFETCH(int, place);
    setTable(this->table, table);
    QCOMPARE(placeOf(points), place);
}

void TestHighScoreTable::entriesGoWhereTheirScoresBelongAndTheFourthDropsOut_data() {
    QTest::addColumn<QList<int>>("file");
    QTest::addColumn<QList<int>>("entries"); // named E, F, ... in turn
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("outranked");
    const QList<int> ladder = {90, 80, 70, 60};
    QTest::newRow("above the first") << ladder << QList<int>{95} << QList<int>{95, 90, 80, 70}
                                     << QStringList{"E", "A", "B", "C"} << QList<int>{};
    QTest::newRow("a tie goes below the older entry")
        << ladder << QList<int>{80} << QList<int>{90, 80, 80, 70} << QStringList{"A", "B", "E", "C"}
        << QList<int>{};
    QTest::newRow("fourth") << ladder << QList<int>{65} << QList<int>{90, 80, 70, 65}
                            << QStringList{"A", "B", "C", "E"} << QList<int>{};
    QTest::newRow("a tie with the fourth stays out")
        << ladder << QList<int>{60} << ladder << QStringList{"A", "B", "C", "D"} << QList<int>{60};
    QTest::newRow("the second entry pushes the first down")
        << ladder << QList<int>{75, 85} << QList<int>{90, 85, 80, 75}
        << QStringList{"A", "F", "B", "E"} << QList<int>{};
    QTest::newRow("the first entry leaves the second no place")
        << ladder << QList<int>{65, 62} << QList<int>{90, 80, 70, 65}
        << QStringList{"A", "B", "C", "E"} << QList<int>{62};
    QTest::newRow("a table out of order is put in order, its lowest leaves")
        << QList<int>{10, 99, 50, 70} << QList<int>{60} << QList<int>{99, 70, 60, 50}
        << QStringList{"B", "D", "E", "C"} << QList<int>{};
}

void TestHighScoreTable::entriesGoWhereTheirScoresBelongAndTheFourthDropsOut() {
    // The board is the table read with each unsaved entry put in, in turn: below every equal
    // score, the lowest place dropping out; one that no longer enters is listed.
    QFETCH(QList<int>, file);
    QFETCH(QList<int>, entries);
    QFETCH(QList<int>, points);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, outranked);
    FieldWriter line;
    for (int i = 0; i < Standings::Places; ++i) {
        line.writeInteger(Integer(file[i]));
        line.writeText(QByteArray(1, char('A' + i)));
    }
    const TableInFile read = Standings::read(line.line(), 1 << 20);
    QVERIFY(read.table);
    QList<ScoreEntry> unsaved;
    for (int i = 0; i < entries.size(); ++i)
        unsaved << ScoreEntry::typed(QString(QChar(u'E' + i)), Integer(entries[i]));
    QList<ScoreEntry> left;
    const Standings board = read.table->withEntries(unsaved, &left);
    QList<int> boardPoints, leftPoints;
    QStringList boardNames;
    for (int i = 0; i < Standings::Places; ++i) {
        boardPoints << board.entry(i).points;
        boardNames << board.entry(i).name;
    }
    for (const ScoreEntry &entry : left)
        leftPoints << entry.points;
    QCOMPARE(boardPoints, points);
    QCOMPARE(boardNames, names);
    QCOMPARE(leftPoints, outranked);
}

void TestHighScoreTable::loadReadsEveryFormToTheSameTable_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("names");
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
    QTest::newRow("blank lines between fields")
        << QByteArray("90,\"A\"\r\n\r\n80,\"B\",\r\n70,\"C\",60,\"D\"\r\n") << p << n;
    QTest::newRow("anything after the closing quote is skipped")
        << QByteArray("90,\"A\"xyz,80,\"B\" ,70,\"C\"junk\r\n60,\"D\"") << p << n;
    QTest::newRow("a ninth field and more are ignored")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\",50,\"E\"\r\ngarbage\x01\xff") << p << n;
    QTest::newRow("names without quotes") << QByteArray("90,A,80,B  ,70,  C,60,D\r\n") << p << n;
    QTest::newRow("negative scores and signs")
        << QByteArray("+5,\"A\",-0,\"B\",-7,\"C\",-32768,\"D\"\r\n") << QList<int>{5, 0, -7, -32768}
        << n;
    QTest::newRow("decimals round half to even")
        << QByteArray("80.5,\"A\",81.5,\"B\",1e2,\"C\",32767.4,\"D\"\r\n")
        << QList<int>{80, 82, 100, 32767} << n;
    QTest::newRow("a quoted name holds commas and spaces")
        << QByteArray("90,\" a, b \",80,\"\",70,\",\",60,\"D\"\r\n") << p
        << QStringList{" a, b ", "", ",", "D"};
    QTest::newRow("kanji and half-width kana")
        << QByteArray(
               "90,\"\x8e\x52\x93\x63\",80,\"\xb6\xc0\xb6\xc5\",70,\"\x81\x60\",60,\"D\"\r\n")
        << p
        << QStringList{QStringLiteral("山田"), QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("～"), "D"};
    QTest::newRow("a lone lead byte at the end of an unquoted name")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\x82") << p
        << QStringList{"A", "B", "C", QString(QChar::ReplacementCharacter)};
    QTest::newRow("NUL bytes inside a name")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D") + QByteArray(2, '\0') + "\"\r\n"
        << p << QStringList{"A", "B", "C", QString::fromLatin1("D\0\0", 3)};
    QTest::newRow("a hand-written quote in an unquoted name is filed full-width")
        << QByteArray("90,A\"1,80,\"B\",70,\"C\",60,\"D\"\r\n") << p
        << QStringList{QStringLiteral("A＂1"), "B", "C", "D"};
    QTest::newRow("a name over several lines is filed on one")
        << QByteArray("90,\"A\r\n1\",80,\"B\",70,\"C\",60,\"D\"\r\n") << p
        << QStringList{QStringLiteral("A 1"), "B", "C", "D"};
    QTest::newRow("a table followed by a 10 MB line")
        << ShippedLike + QByteArray(10 << 20, 'x') << p << n;
    QTest::newRow("a name longer than a typed one may be")
        << "90,\"" + QByteArray(300, 'n') + "\",80,\"B\",70,\"C\",60,\"D\"" << p
        << QStringList{QString(300, u'n'), "B", "C", "D"};
    QTest::newRow("UTF-8 with its byte order mark, as an editor saves it")
        << QByteArray("\xef\xbb\xbf"
                      "90,\"\xe5\xb1\xb1\xe7\x94\xb0\",80,\"\xef\xbd\xb6\",70,\"\xf0\x9f\x98\x80\","
                      "60,\"D\"\r\n")
        << p << QStringList{QStringLiteral("山田"), QStringLiteral("ｶ"), QStringLiteral("?"), "D"};
    QTest::newRow("a name of half a megabyte")
        << "90,\"A\",80,\"B\",70,\"C\",60,\"" + QByteArray(1 << 19, 'n') + '"' << p
        << QStringList{"A", "B", "C", QString(1 << 19, u'n')};
}

void TestHighScoreTable::loadReadsEveryFormToTheSameTable() {
    // The one-line form the game writes, the eight-line form and hand-written variations read
    // to the same table, without a message.
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, points);
    QFETCH(QStringList, names);
    PlayFolder folder;
    folder.write(TableFile, file);
    QSignalSpy changed(&table, &HighScoreTable::changed);

    QCOMPARE(table.load().reason(), QString());

    QCOMPARE(pointsOf(table), points);
    QCOMPARE(namesOf(table), names);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(folder.read(TableFile), file);
}

void TestHighScoreTable::loadShowsBadBytesAsReplacementCharacters() {
    // Bytes that are no Shift-JIS are no error: they show as replacement characters.
    PlayFolder folder;
    folder.write(TableFile, "90,\"\xff\x80x\",80,\"\x82\",70,\"\x85\x40\",60,\"D\"\r\n");
    QCOMPARE(table.load().reason(), QString());
    const QChar bad = QChar::ReplacementCharacter;
    QCOMPARE(namesOf(table),
             (QStringList{QString(bad) + bad + u'x', QString(bad), QString(bad), "D"}));
}

void TestHighScoreTable::aMissingFileGivesAnEmptyTableAndTheFirstSaveCreatesIt() {
    // Without hyo.txt the game starts with four places of 0 and no names, silently; the
    // first save creates the file.
    PlayFolder folder;
    setTable(table, {90, 80, 70, 60}, {"A", "B", "C", "D"});
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(pointsOf(table), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(namesOf(table), (QStringList{"", "", "", ""}));
    QVERIFY(!QFile::exists(folder.path(TableFile)));
    QCOMPARE(table.enter(QStringLiteral("A"), 5).reason(), QString());
    QCOMPARE(folder.read(TableFile), QByteArray("5,\"A\",0,\"\",0,\"\",0,\"\"\r\n"));
    // Neither the lock nor the temporary file stays.
    QCOMPARE(folder.files(), QStringList{TableFile});
}

void TestHighScoreTable::aDamagedFileSaysWhyAndGivesAnEmptyTable_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an empty file")
        << QByteArray() << QStringLiteral("項目が 8 つありません（読めたのは 0 つです）");
    QTest::newRow("seven fields") << QByteArray("90,\"A\",80,\"B\",70,\"C\",60\r\n")
                                  << QStringLiteral("項目が 8 つありません（読めたのは 7 つです）");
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
    QTest::newRow("a tab before a score")
        << QByteArray("\t90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「\uFFFD90」が数ではありません");
    QTest::newRow("a UTF-8 byte order mark before a number that is none")
        << QByteArray("\xef\xbb\xbf"
                      "9O,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「9O」が数ではありません");
    QTest::newRow("1e9") << QByteArray("1e9,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
                         << QStringLiteral(
                                "1 番目の項目「1e9」が -32768 から 32767 の範囲にありません");
    QTest::newRow("a score above the Integer range")
        << QByteArray("32768,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QStringLiteral("1 番目の項目「32768」が -32768 から 32767 の範囲にありません");
    QTest::newRow("a score below the Integer range")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",-32769,\"D\"\r\n")
        << QStringLiteral("7 番目の項目「-32769」が -32768 から 32767 の範囲にありません");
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
    QTest::newRow("NUL bytes") << QByteArray(64, '\0') << QStringLiteral("1 番目の項目「");
    QByteArray garbage;
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    QTest::newRow("binary garbage") << garbage << QString();
    QTest::newRow("a 10 MB line") << QByteArray(10 << 20, '7')
                                  << QStringLiteral("1 番目の項目「77777777777777777777…」");
    QTest::newRow("a 10 MB name") << "90,\"" + QByteArray(10 << 20, 'n') + "\""
                                  << QStringLiteral("ファイルが大きすぎます");
    QTest::newRow("a 10 MB run of spaces")
        << QByteArray(10 << 20, ' ') + ShippedLike << QStringLiteral("ファイルが大きすぎます");
}

void TestHighScoreTable::aDamagedFileSaysWhyAndGivesAnEmptyTable() {
    // A file that holds no table names itself and the reason in one message, the game goes on
    // with an empty table, and the file stays as it was.
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    PlayFolder folder;
    folder.write(TableFile, file);
    setTable(table, {90, 80, 70, 60}, {"A", "B", "C", "D"});
    QSignalSpy changed(&table, &HighScoreTable::changed);

    const QString message = table.load().reason();

    QVERIFY2(
        message.startsWith(QStringLiteral("得点表のファイル「hyo.txt」を読み込めませんでした。\n")),
        qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("「hyo.txt.bak」として残します")));
    QCOMPARE(pointsOf(table), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(namesOf(table), (QStringList{"", "", "", ""}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(folder.read(TableFile), file);
}

void TestHighScoreTable::aFolderInPlaceOfTheFileSaysWhy() {
    // A hyo.txt that cannot be opened is reported like a damaged one, and a save does not
    // destroy it.
    PlayFolder folder;
    QDir(folder.path(".")).mkdir(TableFile);
    const QString message = table.load().reason();
    QVERIFY2(message.contains(QStringLiteral("ファイルを開けません")), qPrintable(message));
    QCOMPARE(pointsOf(table), (QList<int>{0, 0, 0, 0}));
    const QString failure = table.enter(QStringLiteral("A"), 50).reason();
    QVERIFY(!failure.isEmpty());
    QVERIFY2(failure.contains(QStringLiteral("得点表を保存しませんでした")), qPrintable(failure));
    QVERIFY(QFileInfo(folder.path(TableFile)).isDir());
    QCOMPARE(int(table.board().entry(0).points), 50);
}

namespace {
// Switches the C library's numbers to a locale whose decimal point is a comma, as on a German
// desktop; glibc builds one from its sources if the machine has none ready. False if neither.
bool useCommaDecimals(const QTemporaryDir &dir) {
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    const QString made = dir.filePath(QStringLiteral("de_DE.UTF-8"));
    if (QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), made}) != 0)
        return false;
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}
} // namespace

void TestHighScoreTable::decimalsReadTheSameWhateverTheLocale() {
    // Qt gives the C library the desktop's locale; a hand-written decimal in the file still
    // reads with a point, so the same file gives the same table on every desktop.
    QTemporaryDir localeDir;
    const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!useCommaDecimals(localeDir))
        QSKIP("no locale with a decimal comma can be had here");
    QCOMPARE(std::localeconv()->decimal_point, ",");
    PlayFolder folder;
    folder.write(TableFile, "80.5,\"A\",81.5,\"B\",-.5e1,\"C\",60,\"D\"\r\n");
    const QString first = table.load().reason();
    const QList<int> scores = pointsOf(table);
    const double fromCaption = leadingNumber(QStringLiteral(" 3.5 points"));

    folder.write(TableFile, "32767.5,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n");
    const QString second = table.load().reason();
    std::setlocale(LC_NUMERIC, previous.constData());

    QCOMPARE(first, QString());
    QCOMPARE(scores, (QList<int>{80, 82, -5, 60}));
    QCOMPARE(fromCaption, 3.5);
    // 32767.5 rounds to 32768, out of range
    QVERIFY2(second.contains(QStringLiteral("範囲にありません")), qPrintable(second));
}

void TestHighScoreTable::aDamagedFileIsKeptAsBackupBeforeASaveReplacesIt() {
    // The unreadable file is never silently destroyed: the save that replaces it keeps it under
    // the first backup name that is free, beside older backups, which stay as they were.
    PlayFolder folder;
    const QByteArray damaged("90,\"A\",eighty,\"B\"\r\n\x82\xff");
    folder.write(TableFile, damaged);
    folder.write(BackupFile, "an older backup");
    QVERIFY(!table.load().isDone());

    QCOMPARE(table.enter(QStringLiteral("NEW"), 42).reason(), QString());
    QCOMPARE(folder.read(BackupFile), QByteArray("an older backup"));
    QCOMPARE(folder.read(backupName(TableFile, 1)), damaged);
    QCOMPARE(folder.read(TableFile), QByteArray("42,\"NEW\",0,\"\",0,\"\",0,\"\"\r\n"));

    // Damaged again, differently: kept beside both.
    folder.write(TableFile, "damaged again");
    QVERIFY(!table.load().isDone());
    QCOMPARE(table.enter(QStringLiteral("NEW"), 42).reason(), QString());
    QCOMPARE(folder.read(backupName(TableFile, 2)), QByteArray("damaged again"));
    QCOMPARE(folder.read(backupName(TableFile, 1)), damaged);
}

void TestHighScoreTable::aDamagedFileAlreadyKeptIsNotKeptTwice() {
    // The same damaged bytes need one backup, however often a save tries.
    PlayFolder folder;
    folder.write(TableFile, "garbage");
    folder.write(BackupFile, "garbage");
    table.load();
    QCOMPARE(table.enter(QStringLiteral("E"), 65).reason(), QString());
    QCOMPARE(folder.files(), (QStringList{TableFile, BackupFile}));
}

void TestHighScoreTable::aValidFileIsReplacedWithoutBackup() {
    // Only a file that holds no table is kept; a good one is simply replaced.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(table.enter(QStringLiteral("E"), 65).reason(), QString());
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",80,\"B\",70,\"C\",65,\"E\"\r\n"));
    QVERIFY(!QFile::exists(folder.path(BackupFile)));
}

void TestHighScoreTable::aSaveThatCannotKeepTheDamagedFileLeavesItAlone() {
    // Every backup name taken (a folder, a pipe, a link, other backups): the damaged file is
    // not replaced either, nothing under those names is touched, the message says so and the
    // table keeps the entry.
    PlayFolder folder;
    folder.write(TableFile, "garbage");
    QDir(folder.path(".")).mkdir(BackupFile);
    QVERIFY(mkfifo(QFile::encodeName(folder.path(backupName(TableFile, 1))).constData(), 0600) ==
            0);
    QVERIFY(QFile::link(QStringLiteral("nowhere"), folder.path(backupName(TableFile, 2))));
    for (int i = 3; i < MaxBackups; ++i)
        folder.write(backupName(TableFile, i), "older " + QByteArray::number(i));
    const QStringList before = folder.files();
    table.load();
    const Result entered = table.enter(QStringLiteral("E"), 65);
    QCOMPARE(entered.kind(), Result::Kind::NotKept);
    QVERIFY2(entered.reason().startsWith(QStringLiteral(
                 "読めないファイル「hyo.txt」をバックアップとして残せなかったので、得点表を"
                 "保存しませんでした（残しておけるのは「hyo.txt.bak」から「hyo.txt.bak.9」まで")),
             qPrintable(entered.reason()));
    QCOMPARE(folder.read(TableFile), QByteArray("garbage"));
    QCOMPARE(folder.files(), before);
    QCOMPARE(folder.read(backupName(TableFile, 3)), QByteArray("older 3"));
    QCOMPARE(int(table.board().entry(0).points), 65);
}

void TestHighScoreTable::withoutHardLinksTheDamagedFileIsCopiedBeforeItIsReplaced() {
    // On a file system without hard links (FAT) the damaged file is kept as a copy, whole on
    // the disk before the new table takes its name: hyo.txt is never missing, whenever the game
    // is killed.
    PlayFolder folder;
    const QByteArray damaged = QByteArray("garbage\x82") + QByteArray(200000, 'x');
    folder.write(TableFile, damaged);
    QVERIFY(!table.load().isDone());
    const NoHardLinks fat;
    QCOMPARE(table.enter(QStringLiteral("NEW"), 42).reason(), QString());
    QCOMPARE(folder.read(BackupFile), damaged);
    QCOMPARE(folder.read(TableFile), QByteArray("42,\"NEW\",0,\"\",0,\"\",0,\"\"\r\n"));
    QCOMPARE(folder.files(), (QStringList{TableFile, BackupFile}));
}

void TestHighScoreTable::aReadThatFailsUnderTheLockFailsTheSave() {
    // The file is read afresh under the lock; if that read fails (a broken drive), what it
    // holds is unknown, and another game's entries may be in it: the save fails, says why and
    // keeps the entry, and the file stays as it was.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    const QByteArray others = "95,\"OTHER\",90,\"A\",80,\"B\",70,\"C\"\r\n";
    folder.write(TableFile, others);
    {
        const ReadFault broken(EIO);
        const Result entered = table.enter(QStringLiteral("E"), 75);
        QCOMPARE(entered.kind(), Result::Kind::Failed);
        QVERIFY2(entered.reason().contains(QStringLiteral("読み込めませんでした")) &&
                     entered.reason().contains(QStringLiteral("保存し直します")),
                 qPrintable(entered.reason()));
        QVERIFY(table.hasUnsaved());
        QCOMPARE(folder.read(TableFile), others);
        QCOMPARE(folder.files(), QStringList{TableFile});
    }
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(folder.read(TableFile), QByteArray("95,\"OTHER\",90,\"A\",80,\"B\",75,\"E\"\r\n"));
}

void TestHighScoreTable::aFileThatCannotBeLookedAtIsNeverTakenForNone() {
    // hyo.txt a link that loops: the system cannot say what is there, which is not "nothing":
    // the save says why, and the link stays.
    PlayFolder folder;
    QVERIFY(QFile::link(folder.path(TableFile), folder.path(TableFile)));
    const Result replaced = replaceFile(TableFile, ShippedLike);
    QCOMPARE(replaced.kind(), Result::Kind::Failed);
    QVERIFY2(replaced.reason().contains(qt_error_string(ELOOP)), qPrintable(replaced.reason()));
    QVERIFY(QFileInfo(folder.path(TableFile)).isSymLink());
    QCOMPARE(folder.files(), QStringList{TableFile});
}

void TestHighScoreTable::aFileHoldingMoreThanTheTableIsKeptBeforeTheFirstSave_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a fifth place")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\",50,\"E\"\r\n") << true;
    QTest::newRow("notes on a second line") << ShippedLike + "notes\r\n" << true;
    QTest::newRow("text after a closing quote")
        << QByteArray("90,\"A\" (me),80,\"B\",70,\"C\",60,\"D\"\r\n") << true;
    QTest::newRow("more than the read window") << ShippedLike + QByteArray(2 << 20, ' ') << true;
    QTest::newRow("the line the game writes") << ShippedLike << false;
    QTest::newRow("eight lines, then blank ones")
        << QByteArray("90\n\"A\"\n80\n\"B\"\n70\n\"C\"\n60\n\"D\"\n \r\n\n  ") << false;
}

void TestHighScoreTable::aFileHoldingMoreThanTheTableIsKeptBeforeTheFirstSave() {
    // A table with more in its file than a save writes back loads without a message, and the
    // first save keeps the file whole as hyo.txt.bak; a later one leaves that backup alone.
    QFETCH(QByteArray, file);
    QFETCH(bool, kept);
    PlayFolder folder;
    folder.write(TableFile, file);
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(table.enter(QStringLiteral("E"), 65).reason(), QString());
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",80,\"B\",70,\"C\",65,\"E\"\r\n"));
    QCOMPARE(QFile::exists(folder.path(BackupFile)), kept);
    if (kept)
        QCOMPARE(folder.read(BackupFile), file);
    QCOMPARE(table.enter(QStringLiteral("F"), 75).reason(), QString());
    if (kept)
        QCOMPARE(folder.read(BackupFile), file);
    QCOMPARE(folder.files(), (kept ? QStringList{TableFile, BackupFile} : QStringList{TableFile}));
}

void TestHighScoreTable::anEntryGoesWhereItsScoreBelongsInTheFileAsItIsNow_data() {
    QTest::addColumn<QByteArray>("now");   // the file when OK is pressed
    QTest::addColumn<QByteArray>("saved"); // the file after, or null where OK saves nothing
    QTest::newRow("as it was read")
        << ShippedLike << QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n");
    QTest::newRow("another game filed a higher score")
        << QByteArray("95,\"X\",90,\"A\",80,\"B\",70,\"C\"\r\n")
        << QByteArray("95,\"X\",90,\"A\",80,\"B\",75,\"E\"\r\n");
    QTest::newRow("another game filed the same score")
        << QByteArray("90,\"A\",80,\"B\",75,\"X\",70,\"C\"\r\n")
        << QByteArray("90,\"A\",80,\"B\",75,\"X\",75,\"E\"\r\n");
    QTest::newRow("edited to lower scores") << QByteArray("9,\"X\",8,\"Y\",7,\"Z\",6,\"W\"\r\n")
                                            << QByteArray("75,\"E\",9,\"X\",8,\"Y\",7,\"Z\"\r\n");
    QTest::newRow("edited out of order: the lowest leaves")
        << QByteArray("10,\"A\",99,\"B\",50,\"C\",70,\"D\"\r\n")
        << QByteArray("99,\"B\",75,\"E\",70,\"D\",50,\"C\"\r\n");
    QTest::newRow("saved by an editor as UTF-8: saved as Shift-JIS again")
        << QByteArray("\xef\xbb\xbf"
                      "90,\"\xe5\xb1\xb1\xe7\x94\xb0\",80,\"B\",70,\"C\",60,\"D\"\r\n")
        << QByteArray("90,\"\x8e\x52\x93\x63\",80,\"B\",75,\"E\",70,\"C\"\r\n");
    QTest::newRow("four better scores since")
        << QByteArray("99,\"W\",98,\"X\",97,\"Y\",96,\"Z\"\r\n") << QByteArray();
}

void TestHighScoreTable::anEntryGoesWhereItsScoreBelongsInTheFileAsItIsNow() {
    // The file may have changed since the table was read (another game saved, a hand edit): the
    // entry goes where its score belongs in the table the file holds now, below every equal
    // one, and the board shows that table. One that no longer enters is told so.
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, saved);
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    folder.write(TableFile, now);
    QSignalSpy changed(&table, &HighScoreTable::changed);
    const Result result = table.enter(QStringLiteral("E"), 75);
    const bool entered = result.isDone();
    const QString failure = result.reason();

    QCOMPARE(entered, !saved.isNull());
    if (saved.isNull()) {
        QVERIFY2(failure.contains(QStringLiteral("四位までに入りませんでした")),
                 qPrintable(failure));
        saved = now;
    }
    QCOMPARE(folder.read(TableFile), saved);
    QVERIFY(changed.count() >= 1);
    HighScoreTable file;
    QCOMPARE(file.load().reason(), QString());
    QCOMPARE(pointsOf(table), pointsOf(file));
    QCOMPARE(namesOf(table), namesOf(file));
}

namespace {
// Forks a process that runs the call and ends without unwinding (its copy of the test's
// folders must not be removed); returns its process id.
template <typename Call> pid_t forkProcess(Call call) {
    const pid_t child = fork();
    if (child == 0) {
        call();
        _exit(0);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

// Another game stopped (SIGSTOP) while it holds the folder's lock, as one stopped in its save;
// killed when the fixture goes, however the test ends, so that a failure leaves no lock held.
class StoppedSaver {
public:
    StoppedSaver() {
        pid_ = forkProcess([] {
            const FolderLock lock(TableFile);
            if (lock.result().isDone())
                raise(SIGSTOP);
        });
        int status = 0;
        if (waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status))
            letGo();
    }
    ~StoppedSaver() { letGo(); }
    StoppedSaver(const StoppedSaver &) = delete;
    StoppedSaver &operator=(const StoppedSaver &) = delete;

    bool holds() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Kills it, and the system lets its lock go.
    void letGo() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitFor(pid_);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};
} // namespace

void TestHighScoreTable::aSaveWaitsWhileAnotherGameSaves() {
    // Another game holds the folder's lock while it saves: this save does not wait for it. The
    // entry shows on the board at once and is saved as soon as the other game is done, read
    // afresh among the other game's entries.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    int holding[2];
    QVERIFY(pipe(holding) == 0);
    const pid_t other = forkProcess([&] {
        const FolderLock lock(TableFile);
        if (!lock.result().isDone())
            _exit(1);
        const char held = 'L';
        if (write(holding[1], &held, 1) != 1)
            _exit(1);
        QThread::msleep(500); // the save below is tried meanwhile
        folder.write(TableFile, "95,\"OTHER\",90,\"A\",80,\"B\",70,\"C\"\r\n");
    });
    QVERIFY(other > 0);
    char held = 0;
    QCOMPARE(read(holding[0], &held, 1), ssize_t(1));
    close(holding[0]);
    close(holding[1]);

    // Busy: it did not wait for the other game, which would have let go within 500 ms.
    const Result entered = table.enter(QStringLiteral("E"), 75);
    QCOMPARE(entered.kind(), Result::Kind::Busy);
    QVERIFY(table.hasUnsaved());
    QCOMPARE(namesOf(table), (QStringList{"A", "B", "E", "C"}));
    QCOMPARE(waitFor(other), 0);
    QTRY_COMPARE(folder.read(TableFile), QByteArray("95,\"OTHER\",90,\"A\",80,\"B\",75,\"E\"\r\n"));
    QVERIFY(!table.hasUnsaved());
    QCOMPARE(namesOf(table), (QStringList{"OTHER", "A", "B", "E"}));
}

void TestHighScoreTable::aGameStoppedWhileItHoldsTheLockHoldsNoEntryBack() {
    // A game stopped (SIGSTOP) while it held the lock keeps it: entries wait on the board, and
    // are saved once that game is gone. A killed game's lock goes with it.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    StoppedSaver stopped;
    QVERIFY(stopped.holds());

    QSignalSpy failed(&table, &HighScoreTable::saveFailed);
    QCOMPARE(table.enter(QStringLiteral("E"), 75).kind(), Result::Kind::Busy);
    QCOMPARE(table.enter(QStringLiteral("F"), 95).kind(), Result::Kind::Busy);
    // A Clear meanwhile keeps both on the board.
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(pointsOf(table), (QList<int>{95, 90, 80, 75}));
    QTest::qWait(3 * HighScoreTable::RetryMs);
    QCOMPARE(folder.read(TableFile), ShippedLike);

    stopped.letGo();
    QTRY_COMPARE(folder.read(TableFile), QByteArray("95,\"F\",90,\"A\",80,\"B\",75,\"E\"\r\n"));
    QCOMPARE(failed.count(), 0); // waiting was said once, when OK was pressed
    QCOMPARE(folder.files(), QStringList{TableFile});
}

void TestHighScoreTable::aFailedSaveKeepsTheEntryUntilItCanBeSaved() {
    // A write that fails (a full disk) keeps the entry on the board through a Clear, which
    // tries again without telling the same failure twice; once the disk has room, the next
    // Clear saves it. At the end of the game one not saved yet is named in the message.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    QSignalSpy failed(&table, &HighScoreTable::saveFailed);
    {
        const WriteFault full(ENOSPC);
        const Result entered = table.enter(QStringLiteral("E"), 75);
        QCOMPARE(entered.kind(), Result::Kind::Failed);
        QVERIFY2(entered.reason().contains(QStringLiteral("ディスクの空きが足りない")),
                 qPrintable(entered.reason()));
        QVERIFY2(entered.reason().contains(QStringLiteral("保存し直します")),
                 qPrintable(entered.reason()));
        QCOMPARE(table.load().reason(), QString());
        QCOMPARE(namesOf(table), (QStringList{"A", "B", "E", "C"}));
        QCOMPARE(failed.count(), 0);
        const Result last = table.saveUnsaved();
        QVERIFY2(last.reason().contains(QStringLiteral("75点（E）")), qPrintable(last.reason()));
        QCOMPARE(folder.read(TableFile), ShippedLike);
        QCOMPARE(folder.files(), QStringList{TableFile});
    }
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n"));
    QVERIFY(!table.hasUnsaved());
    QVERIFY(table.saveUnsaved().isDone());
}

namespace {
QStringList leftFiles(const PlayFolder &folder) {
    return folder.files().filter(QStringLiteral("hyo.txt.unsaved."));
}
} // namespace

void TestHighScoreTable::theEndWaitsBrieflyForTheLockThenLeavesTheEntriesForTheNextGame() {
    // The game ends (quit, logout) while another holds the lock: it waits a bounded time, then
    // writes its entries beside the table and says where. The next game to load merges them
    // into the file, says so, and removes the file; a game after it finds nothing more.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    StoppedSaver stopped;
    QVERIFY(stopped.holds());
    QCOMPARE(table.enter(QStringLiteral("E"), 75).kind(), Result::Kind::Busy);
    QCOMPARE(table.enter(QStringLiteral("F"), 95).kind(), Result::Kind::Busy);
    QElapsedTimer waited;
    waited.start();
    const Result atTheEnd = table.saveUnsaved();
    const qint64 ms = waited.elapsed();
    QVERIFY2(ms >= HighScoreTable::EndWaitMs && ms < HighScoreTable::EndWaitMs + 1000,
             qPrintable(QString::number(ms)));
    QCOMPARE(atTheEnd.kind(), Result::Kind::Busy);
    const QStringList left = leftFiles(folder);
    QCOMPARE(left.size(), 1);
    QVERIFY2(atTheEnd.reason().contains(QStringLiteral("75点（E）、95点（F）")) &&
                 atTheEnd.reason().contains(left.first()),
             qPrintable(atTheEnd.reason()));
    QCOMPARE(folder.read(left.first()), QByteArray("75,\"E\",95,\"F\"\r\n"));
    QCOMPARE(QFileInfo(folder.path(left.first())).permissions() & 0x0077, 0);
    QVERIFY(!table.hasUnsaved());
    QCOMPARE(folder.read(TableFile), ShippedLike);

    // Still held at the next start: the entries wait in their file, not on two boards.
    HighScoreTable next;
    QSignalSpy recovered(&next, &HighScoreTable::unsavedRecovered);
    QCOMPARE(next.load().reason(), QString());
    QCOMPARE(recovered.count(), 0);
    QCOMPARE(leftFiles(folder), left);
    stopped.letGo();
    QTRY_COMPARE(folder.read(TableFile), QByteArray("95,\"F\",90,\"A\",80,\"B\",75,\"E\"\r\n"));
    QCOMPARE(recovered.count(), 1);
    QVERIFY2(recovered.first().first().toString().contains(QStringLiteral("75点（E）、95点（F）")),
             qPrintable(recovered.first().first().toString()));
    QCOMPARE(folder.files(), QStringList{TableFile});
    QCOMPARE(namesOf(next), (QStringList{"F", "A", "B", "E"}));

    HighScoreTable third;
    QSignalSpy none(&third, &HighScoreTable::unsavedRecovered);
    QCOMPARE(third.load().reason(), QString());
    QTest::qWait(2 * HighScoreTable::RetryMs);
    QCOMPARE(none.count(), 0);
    QCOMPARE(folder.read(TableFile), QByteArray("95,\"F\",90,\"A\",80,\"B\",75,\"E\"\r\n"));
}

void TestHighScoreTable::aLockLetGoDuringTheEndsWaitSavesAtOnce() {
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    QCOMPARE(table.load().reason(), QString());
    StoppedSaver stopped;
    QVERIFY(stopped.holds());
    QCOMPARE(table.enter(QStringLiteral("E"), 75).kind(), Result::Kind::Busy);
    const pid_t releaser = forkProcess([held = stopped.pid()] {
        QThread::msleep(400);
        kill(held, SIGKILL);
    });
    const Result atTheEnd = table.saveUnsaved();
    waitFor(releaser);
    stopped.letGo();
    QVERIFY2(atTheEnd.isDone(), qPrintable(atTheEnd.reason()));
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n"));
    QCOMPARE(folder.files(), QStringList{TableFile});
}

void TestHighScoreTable::leftEntriesOfSomeoneElseOrDamagedAreNotMerged() {
    // In a folder others may write, a file of the name that another user put there is none of
    // the game's; a link of the name neither. A damaged one of the player's gives what it holds
    // up to the damage.
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    folder.write(QStringLiteral("hyo.txt.unsaved.Other1"), "99,\"PLANTED\"\r\n");
    QVERIFY(chown(QFile::encodeName(folder.path(QStringLiteral("hyo.txt.unsaved.Other1"))), 65534,
                  65534) == 0 ||
            geteuid() != 0);
    folder.write(QStringLiteral("real"), "98,\"LINKED\"\r\n");
    QVERIFY(QFile::link(folder.path(QStringLiteral("real")),
                        folder.path(QStringLiteral("hyo.txt.unsaved.Link12"))));
    folder.write(QStringLiteral("hyo.txt.unsaved.Mine12"), "77,\"MINE\",x,\"BAD\"");
    QSignalSpy recovered(&table, &HighScoreTable::unsavedRecovered);
    QCOMPARE(table.load().reason(), QString());
    QTRY_COMPARE(recovered.count(), 1);
    QCOMPARE(folder.read(TableFile), QByteArray("90,\"A\",80,\"B\",77,\"MINE\",70,\"C\"\r\n"));
    QStringList kept = {QStringLiteral("hyo.txt.unsaved.Link12"), QStringLiteral("real"),
                        TableFile};
    if (geteuid() == 0)
        kept << QStringLiteral("hyo.txt.unsaved.Other1");
    kept.sort();
    QCOMPARE(folder.files(), kept);
}

void TestHighScoreTable::onlyTheGamesOwnStaleTemporaryFilesAreRemoved() {
    // What a save killed half-way left behind goes at the next start, beside hyo.txt and
    // beside the file it links to, but not while another game is saving, and never a file of
    // the player's that looks alike.
    PlayFolder folder;
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("scores.txt"));
    QVERIFY(QFile::link(real, folder.path(TableFile)));
    QStringList players = {QStringLiteral(".hyo.txt.Ab-123"), QStringLiteral(".hyo.txt.AbC12"),
                           QStringLiteral(".hyo.txt.ガルトラ12"), QStringLiteral("hyo.txt.backup"),
                           BackupFile};
    for (const QString &name : players + QStringList{QStringLiteral(".hyo.txt.AbC123")})
        folder.write(name, ShippedLike);
    // One of that form that another user made is theirs, not a game's of this player.
    const QString theirs = QStringLiteral(".hyo.txt.Their5");
    folder.write(theirs, ShippedLike);
    if (chown(QFile::encodeName(folder.path(theirs)).constData(), 65534, 65534) == 0)
        players << theirs;
    else
        QFile::remove(folder.path(theirs));
    const QString leftThere = elsewhere.filePath(QStringLiteral(".scores.txt.xYz789"));
    QFile there(leftThere);
    QVERIFY(there.open(QIODevice::WriteOnly));
    there.close();
    {
        const FolderLock saving(TableFile);
        QVERIFY(saving.result().isDone());
        table.removeStaleTemporaryFiles();
        QVERIFY(QFile::exists(folder.path(QStringLiteral(".hyo.txt.AbC123"))));
    }
    table.removeStaleTemporaryFiles();
    QStringList kept = players + QStringList{TableFile};
    kept.sort();
    QCOMPARE(folder.files(), kept);
    QVERIFY(!QFile::exists(leftThere));
}

void TestHighScoreTable::aPipeOrADeviceIsNeitherReadNorReplaced_data() {
    QTest::addColumn<bool>("device"); // a device node, else a pipe
    QTest::addColumn<bool>("linked"); // hyo.txt is a symbolic link to it
    QTest::newRow("a pipe") << false << false;
    QTest::newRow("a link to a pipe") << false << true;
    QTest::newRow("a device") << true << false;
    QTest::newRow("a link to a device") << true << true;
}

void TestHighScoreTable::aPipeOrADeviceIsNeitherReadNorReplaced() {
    // A pipe never holds the game up, and neither a pipe nor a device is replaced or kept: the
    // load and the save say it is no regular file, and the board keeps the entry.
    QFETCH(bool, device);
    QFETCH(bool, linked);
    PlayFolder folder;
    const QString node = linked ? QStringLiteral("node") : TableFile;
    const QByteArray nodePath = QFile::encodeName(folder.path(node));
    if (device) {
        // The numbers of /dev/null, made inside the folder: a fault here harms nothing else.
        if (mknod(nodePath.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("no device node can be made here");
        const int fd = open(nodePath.constData(), O_RDONLY);
        if (fd < 0)
            QSKIP("device nodes cannot be opened here");
        close(fd);
    } else {
        QVERIFY(mkfifo(nodePath.constData(), 0666) == 0);
    }
    if (linked)
        QVERIFY(QFile::link(node, folder.path(TableFile)));

    const QString message = table.load().reason();
    QVERIFY2(message.contains(QStringLiteral("普通のファイルではありません")), qPrintable(message));
    const QString failure = table.enter(QStringLiteral("E"), 50).reason();
    QVERIFY(!failure.isEmpty());
    QVERIFY2(failure.contains(
                 QStringLiteral("得点表を保存しませんでした（普通のファイルではありません）")),
             qPrintable(failure));
    QCOMPARE(int(table.board().entry(0).points), 50);

    struct stat status;
    QVERIFY(lstat(nodePath.constData(), &status) == 0);
    QVERIFY(device ? S_ISCHR(status.st_mode) : S_ISFIFO(status.st_mode));
    QCOMPARE(QFileInfo(folder.path(TableFile)).isSymLink(), linked);
    QCOMPARE(folder.files(), (linked ? QStringList{TableFile, node} : QStringList{TableFile}));
}

void TestHighScoreTable::throughALinkTheFileItNamesIsReadAndReplaced() {
    // hyo.txt may be a link to the player's table elsewhere: the table is read from there and
    // saved there, and the link stays.
    PlayFolder folder;
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("scores.txt"));
    QFile file(real);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ShippedLike) == ShippedLike.size());
    file.close();
    QVERIFY(QFile::link(real, folder.path(TableFile)));

    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(pointsOf(table), (QList<int>{90, 80, 70, 60}));
    QCOMPARE(table.enter(QStringLiteral("E"), 75).reason(), QString());

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n"));
    QCOMPARE(QFileInfo(folder.path(TableFile)).symLinkTarget(), real);
    QCOMPARE(folder.files(), QStringList{TableFile});
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("scores.txt")});
}

namespace {
// Makes the play folder read-only for the test's own user, which owns it and its files. Root
// writes through permissions, so as root the folder and files go to nobody, who the process
// acts as meanwhile.
class ReadOnlyFolder {
public:
    // Writable keeps the folder writable: only the files' own permissions then apply.
    enum Folder { ReadOnly, Writable };
    explicit ReadOnlyFolder(const PlayFolder &folder, Folder kind = ReadOnly)
        : path_(QFile::encodeName(folder.path(QString()))), root_(geteuid() == 0) {
        if (root_) {
            for (const QString &name : folder.files())
                chown(QFile::encodeName(folder.path(name)).constData(), Nobody, Nobody);
            chown(path_.constData(), Nobody, Nobody);
        }
        chmod(path_.constData(), kind == ReadOnly ? 0555 : 0755);
        if (root_)
            acting_ = seteuid(Nobody) == 0;
    }
    ~ReadOnlyFolder() { done(); }
    bool isReady() const { return !root_ || acting_; }
    void done() {
        if (acting_)
            acting_ = seteuid(0) != 0;
        chmod(path_.constData(), 0755);
    }

private:
    static constexpr uid_t Nobody = 65534;
    QByteArray path_;
    bool root_;
    bool acting_ = false;
};
} // namespace

void TestHighScoreTable::aLinkSomeoneElsePutInASharedFolderIsNeverFollowed_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("linkIsTheirs");
    QTest::addColumn<bool>("followed");
    QTest::newRow("theirs in a folder all may write, sticky") << 01777 << true << false;
    QTest::newRow("theirs in a folder all may write") << 0777 << true << false;
    QTest::newRow("theirs in a folder the group may write") << 0770 << true << false;
    QTest::newRow("theirs in the player's own folder") << 0755 << true << true;
    QTest::newRow("the player's own in a shared folder") << 01777 << false << true;
}

void TestHighScoreTable::aLinkSomeoneElsePutInASharedFolderIsNeverFollowed() {
    // Another user planted hyo.txt in a shared scores folder as a link to a file of the
    // player's (say ~/.bashrc): followed, a save would write the table over it, link it into
    // their folder as a backup, and the start-up clean-up would delete beside it. As the
    // kernel's protected_symlinks judges, it is followed only where it is the player's or the
    // folder is the player's alone; otherwise the game says so and keeps the entry.
    QFETCH(int, folderMode);
    QFETCH(bool, linkIsTheirs);
    QFETCH(bool, followed);
    if (geteuid() != 0)
        QSKIP("a link of another user's needs root to make here");
    PlayFolder folder;
    QTemporaryDir home;
    const QString bashrc = home.filePath(QStringLiteral(".bashrc"));
    const QByteArray players = "export PATH=$HOME/bin:$PATH\n";
    QFile file(bashrc);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(players) == players.size());
    file.close();
    const QString besideIt = home.filePath(QStringLiteral("..bashrc.AbC123"));
    QFile beside(besideIt);
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.close();
    const QByteArray link = QFile::encodeName(folder.path(TableFile));
    QVERIFY(symlink(QFile::encodeName(bashrc).constData(), link.constData()) == 0);
    if (linkIsTheirs)
        QVERIFY(lchown(link.constData(), 65534, 65534) == 0);
    QVERIFY(chmod(QFile::encodeName(folder.path(QString())).constData(), mode_t(folderMode)) == 0);

    const Result loaded = table.load();
    table.removeStaleTemporaryFiles();
    const Result entered = table.enter(QStringLiteral("E"), 75);
    if (followed) {
        QVERIFY2(!loaded.reason().contains(QStringLiteral("リンク")), qPrintable(loaded.reason()));
        QCOMPARE(entered.reason(), QString());
        QVERIFY(!QFile::exists(besideIt));
        return;
    }
    QVERIFY2(loaded.reason().contains(QStringLiteral("ほかのユーザーが作ったリンク")),
             qPrintable(loaded.reason()));
    QCOMPARE(entered.kind(), Result::Kind::Failed);
    QVERIFY2(entered.reason().contains(QStringLiteral("ほかのユーザーが作ったリンク")) &&
                 entered.reason().contains(QStringLiteral("保存し直します")),
             qPrintable(entered.reason()));
    QVERIFY(table.hasUnsaved());
    QCOMPARE(namesOf(table).at(0), QStringLiteral("E"));
    QCOMPARE(folder.files(), QStringList{TableFile});
    QVERIFY(QFile::exists(besideIt));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), players);
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("..bashrc.AbC123"), QStringLiteral(".bashrc")}));
}

void TestHighScoreTable::aTableItsOwnerCannotReadIsKeptAndNeverLost() {
    // hyo.txt at mode 0000, played by a user who cannot read it (as root, nobody): the load
    // says why, the save keeps it as a backup and writes a table the player can read; when it
    // happens again, the first backup stays and the second goes beside it.
    PlayFolder folder;
    const QByteArray original = "90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n";
    folder.write(TableFile, original);
    const QByteArray path = QFile::encodeName(folder.path(TableFile));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(chmod(path.constData(), 0) == 0);
        ReadOnlyFolder player(folder, ReadOnlyFolder::Writable);
        QVERIFY(player.isReady());
        const Result loaded = table.load();
        const Result entered = table.enter(QStringLiteral("E"), Integer(50 + round));
        player.done();
        QVERIFY2(loaded.reason().contains(QStringLiteral("アクセスが許可されていません")),
                 qPrintable(loaded.reason()));
        QCOMPARE(entered.reason(), QString());
        struct stat saved;
        QVERIFY(stat(path.constData(), &saved) == 0);
        QCOMPARE(saved.st_mode & 0600, mode_t(0600));
    }
    QCOMPARE(folder.read(BackupFile), original);
    QCOMPARE(folder.read(backupName(TableFile, 1)),
             QByteArray("50,\"E\",0,\"\",0,\"\",0,\"\"\r\n"));
    QCOMPARE(folder.read(TableFile), QByteArray("51,\"E\",0,\"\",0,\"\",0,\"\"\r\n"));
}

void TestHighScoreTable::aFolderThatTakesNoNewFileGetsTheTableRewrittenInPlace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved"); // null: not saved, the file left whole
    QTest::newRow("the same length")
        << ShippedLike << QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n");
    QTest::newRow("longer than before") << QByteArray("9,\"A\",8,\"B\",7,\"C\",6,\"D\"\r\n")
                                        << QByteArray("75,\"E\",9,\"A\",8,\"B\",7,\"C\"\r\n");
    QTest::newRow("shorter than before")
        << QByteArray("90,\"AAAAAAAA\",80,\"BBBBBBBB\",70,\"C\",60,\"DDDDDDDD\"\r\n")
        << QByteArray("90,\"AAAAAAAA\",80,\"BBBBBBBB\",75,\"E\",70,\"C\"\r\n");
    // What a rewrite cut short leaves reads as a table, which the next save repairs.
    QTest::newRow("cut short before the file was cut to the table")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n            ")
        << QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n");
    QTest::newRow("cut short while the file grew")
        << QByteArray("90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n") + QByteArray(5, '\0')
        << QByteArray("90,\"A\",80,\"B\",75,\"E\",70,\"C\"\r\n");
    QTest::newRow("a damaged file, which cannot be kept") << QByteArray("garbage") << QByteArray();
}

void TestHighScoreTable::aFolderThatTakesNoNewFileGetsTheTableRewrittenInPlace() {
    // In a folder where no file may be made, but hyo.txt may be written, the save rewrites it
    // where it is. A damaged file is not replaced, since no backup can be made.
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    PlayFolder folder;
    folder.write(TableFile, file);
    table.load();
    ReadOnlyFolder readOnly(folder);
    QVERIFY(readOnly.isReady());
    const Result result = table.enter(QStringLiteral("E"), 75);
    const bool entered = result.isDone();
    const QString failure = result.reason();
    readOnly.done();

    QVERIFY2(entered == !saved.isNull(), qPrintable(failure));
    if (saved.isNull())
        QVERIFY2(failure.contains(QStringLiteral("得点表を保存しませんでした")),
                 qPrintable(failure));
    QCOMPARE(folder.read(TableFile), saved.isNull() ? file : saved);
    QCOMPARE(folder.files(), QStringList{TableFile});
}

void TestHighScoreTable::aNewFileIsOneItsOwnerCanReadAndWrite_data() {
    QTest::addColumn<int>("old");
    QTest::addColumn<int>("made");
    const mode_t mask = umask(0);
    umask(mask);
    QTest::newRow("the player's own 0600 stays") << 0600 << 0600;
    QTest::newRow("a shared 0664 stays") << 0664 << 0664;
    QTest::newRow("0000 gets 0644 less the umask") << 0000 << int(0644 & ~mask);
    QTest::newRow("read-only 0444 gets 0644 less the umask") << 0444 << int(0644 & ~mask);
}

void TestHighScoreTable::aNewFileIsOneItsOwnerCanReadAndWrite() {
    QFETCH(int, old);
    QFETCH(int, made);
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    table.load();
    QVERIFY(chmod(QFile::encodeName(folder.path(TableFile)).constData(), mode_t(old)) == 0);
    QCOMPARE(table.enter(QStringLiteral("E"), 65).reason(), QString());
    struct stat saved;
    QVERIFY(stat(QFile::encodeName(folder.path(TableFile)).constData(), &saved) == 0);
    QCOMPARE(int(saved.st_mode & 07777), made);
}

void TestHighScoreTable::saveWritesTheExactBytes_data() {
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("one first place") << QList<int>{96, 0, 0, 0} << QStringList{"ABC", "", "", ""}
                                     << QByteArray("96,\"ABC\",0,\"\",0,\"\",0,\"\"\r\n");
    QTest::newRow("negative and extreme scores")
        << QList<int>{32767, 0, -1, -32768} << QStringList{"a", "b", "c", "d"}
        << QByteArray("32767,\"a\",0,\"b\",-1,\"c\",-32768,\"d\"\r\n");
    QTest::newRow("Shift-JIS names")
        << QList<int>{90, 80, 70, 60}
        << QStringList{QStringLiteral("山田"), QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("a,b"),
                       QStringLiteral("①髙")}
        << QByteArray("90,\"\x8e\x52\x93\x63\",80,\"\xb6\xc0\xb6\xc5\",70,\"a,b\",60,"
                      "\"\x87\x40\xfb\xfc\"\r\n");
}

void TestHighScoreTable::saveWritesTheExactBytes() {
    // One line: single commas, no spaces, names in double quotes, Shift-JIS, CR LF. Without a
    // file the table is as the game holds it: three places read, then the first entered above
    // them, which pushes out a fourth at the bottom.
    QFETCH(QList<int>, points);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, file);
    PlayFolder folder;
    setTable(table, points.mid(1) + QList<int>{-32768}, names.mid(1) + QStringList{"out"});
    QCOMPARE(table.enter(names[0], Integer(points[0])).reason(), QString());
    QCOMPARE(folder.read(TableFile), file);
}

void TestHighScoreTable::nameBytesSurviveALoadAndASave() {
    // Every name read from the file goes back byte for byte, wherever it moves: bytes that are
    // no Shift-JIS, half-width kana, commas and kanji. The entry pushes out only the fourth.
    PlayFolder folder;
    // The third is longer than a name typed in the game may be.
    const QByteArray names[Standings::Places] = {"\xff\x80\x82", "\xb6\xde\xd9\xc4\xd7\xdd",
                                                 "a,b, c" + QByteArray(300, '-'),
                                                 "\x8e\x52\x93\x63\x91\xbe\x98\x59"};
    folder.write(TableFile, "90,\"" + names[0] + "\",80,\"" + names[1] + "\",70,\"" + names[2] +
                                "\",60,\"" + names[3] + "\"\r\n");
    QCOMPARE(table.load().reason(), QString());
    QCOMPARE(table.enter(QStringLiteral("X"), 95).reason(), QString());
    QCOMPARE(folder.read(TableFile), "95,\"X\",90,\"" + names[0] + "\",80,\"" + names[1] +
                                         "\",70,\"" + names[2] + "\"\r\n");

    table.load();
    QCOMPARE(namesOf(table)[1], QString(3, QChar::ReplacementCharacter));
    QCOMPARE(namesOf(table)[2], QStringLiteral("ｶﾞﾙﾄﾗﾝ"));
}

void TestHighScoreTable::awkwardNamesReadBackAsTheBoardShowsThem_data() {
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
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a b c");
    QTest::newRow("a trailing Enter") << QStringLiteral("ABC\n") << QStringLiteral("ABC ");
    QTest::newRow("Unicode line separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c");
    QTest::newRow("accents and emoji") << QStringLiteral("é😀.") << QStringLiteral("??.");
    QTest::newRow("a replacement character") << QString(bad) << QStringLiteral("?");
    QTest::newRow("wave dash and minus") << QStringLiteral("〜−") << QStringLiteral("～－");
    QTest::newRow("backslash and tilde") << QStringLiteral("\\~") << QStringLiteral("\\~");
    QTest::newRow("NEC and IBM characters") << QStringLiteral("①Ⅹ髙") << QStringLiteral("①Ⅹ髙");
    QTest::newRow("a tab") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("a name too long") << QString(300, u'長') << QString(255, u'長');
}

void TestHighScoreTable::awkwardNamesReadBackAsTheBoardShowsThem() {
    // Whatever was typed, the name the table shows after the save is exactly what the next load
    // reads back.
    QFETCH(QString, typed);
    QFETCH(QString, filed);
    PlayFolder folder;
    folder.write(TableFile, ShippedLike);
    table.load();
    QCOMPARE(table.enter(typed, 85).reason(), QString());
    const QStringList shown = namesOf(table);
    QCOMPARE(shown[1], filed);

    HighScoreTable again;
    QCOMPARE(again.load().reason(), QString());
    QCOMPARE(namesOf(again), shown);
    QCOMPARE(pointsOf(again), (QList<int>{90, 85, 80, 70}));
    QVERIFY(!folder.read(TableFile).chopped(2).contains('\n'));
}

void TestHighScoreTable::everyTwinIsHeldByShiftJis() {
    // The characters that stand in for unencodable ones are themselves filed as they are.
    for (QChar c : QStringLiteral("～∥－―￠￡￢＂"))
        QCOMPARE(fileableName(QString(c)), QString(c));
}

QTEST_GUILESS_MAIN(TestHighScoreTable)
#include "tst_highscoretable.moc"
