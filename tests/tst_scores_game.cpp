// The high-score table as the main window drives it: a game that qualifies, the name window,
// and Clear while it is open.
#include "game/form1.h"
#include "playfolder.h"
#include "runtime/msgbox.h"
#include "runtime/random.h"
#include "scores/form3.h"
#include "scores/gamestate.h"
#include "scores/table.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using scores::Form3;

class TestScoresGame : public QObject {
    Q_OBJECT
    QStringList messages;
    std::unique_ptr<PlayFolder> folder;
    std::unique_ptr<Form1> form;

    // A main window on the given table file whose gunman comes at the first pop-up.
    void open(const QByteArray &table) {
        folder = std::make_unique<PlayFolder>();
        if (!table.isNull())
            folder->write(scores::TableFile, table);
        rt::setRandomSource([] { return 0.05f; });
        form = std::make_unique<Form1>();
        form->show();
    }

    // Start, the gunman's pop-up, and a shot at him before the first reaction tick.
    void winAHundred() {
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        // The real timers would only cost time here: their handlers run directly.
        form->Timer1->setEnabled(false);
        form->Timer1_Timer();
        form->Timer1->setEnabled(false);
        form->Timer2->setEnabled(false);
        QVERIFY(form->Image1->isVisible());
        QTest::mouseClick(form->Image1, Qt::LeftButton);
    }

    QStringList boardNames() const {
        QStringList names;
        for (QLabel *label : form->Label5)
            names << label->text();
        return names;
    }
    QStringList boardScores() const {
        QStringList texts;
        for (QLabel *label : form->Label4)
            texts << label->text();
        return texts;
    }

private slots:
    void init() {
        messages.clear();
        rt::setMsgBoxHandler([this](const rt::Message &m) { messages << m.text; });
    }
    void cleanup() {
        delete Form3::current();
        form.reset();
        folder.reset();
        rt::setMsgBoxHandler({});
        rt::setRandomSource({});
    }

    void everyResetShowsTheTableFromTheFile() {
        // Loading the main window reads hyo.txt onto the board: places 1 and 3 above, 2 and 4
        // below.
        open("90,\"\x8e\x52\x93\x63\",80,\"B\",70,\"C\",60,\"D\"\r\n");
        QCOMPARE(messages, QStringList());
        QCOMPARE(boardScores(), (QStringList{" 90", " 80", " 70", " 60"}));
        QCOMPARE(boardNames(), (QStringList{QStringLiteral("山田"), "B", "C", "D"}));
        QVERIFY(form->Label4[0]->y() < form->Label4[1]->y());
        QVERIFY(form->Label4[0]->x() < form->Label4[2]->x());
    }

    void aWinningShotAsksForTheNameAndOkFilesIt() {
        // A score that beats the fourth place is announced after the score, opens the name
        // window, and OK puts it on the board and in the file.
        open("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        winAHundred();
        QCOMPARE(messages, (QStringList{QStringLiteral("得点は 100てんです。"),
                                        QStringLiteral("第 1位です。名前を入力して下さい。")}));
        Form3 *entry = Form3::current();
        QVERIFY(entry);
        QTest::keyClicks(entry->Text1, "WIN");
        QTest::mouseClick(entry->Command1, Qt::LeftButton);
        QCOMPARE(boardScores(), (QStringList{" 100", " 10", " 8", " 6"}));
        QCOMPARE(boardNames(), (QStringList{"WIN", "A", "B", "C"}));
        QCOMPARE(folder->read(scores::TableFile),
                 QByteArray("100,\"WIN\",10,\"A\",8,\"B\",6,\"C\"\r\n"));
    }

    void aScoreThatTiesTheFourthAsksForNothing() {
        // Only the score is told when the fourth place already holds as much.
        open("100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n");
        winAHundred();
        QCOMPARE(messages, QStringList{QStringLiteral("得点は 100てんです。")});
        QVERIFY(!Form3::current());
    }

    void clearWhileTheNameWindowIsOpenFilesTheQualifyingGame() {
        // Clear in the main window resets the game to 0 points; OK in the name window still
        // files the 100 points at the first place.
        open("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        winAHundred();
        Form3 *entry = Form3::current();
        QVERIFY(entry);
        QTest::keyClicks(entry->Text1, "CLR");
        QTest::mouseClick(form->Command2, Qt::LeftButton);
        QCOMPARE(scores::score, 0);
        QCOMPARE(form->Label2->text(), QStringLiteral(" 0"));
        QCOMPARE(Form3::current(), entry);

        QTest::mouseClick(entry->Command1, Qt::LeftButton);
        QCOMPARE(boardScores(), (QStringList{" 100", " 10", " 8", " 6"}));
        QCOMPARE(boardNames(), (QStringList{"CLR", "A", "B", "C"}));
        QCOMPARE(folder->read(scores::TableFile),
                 QByteArray("100,\"CLR\",10,\"A\",8,\"B\",6,\"C\"\r\n"));
    }

    void aDamagedFileIsToldWhenTheWindowLoads() {
        // The main window still opens on a damaged file, with an empty board and the reason.
        open("90,\"A\",x\r\n");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("「hyo.txt」を読み込めませんでした")),
                 qPrintable(messages[0]));
        QCOMPARE(boardScores(), (QStringList{" 0", " 0", " 0", " 0"}));
        QCOMPARE(boardNames(), (QStringList{"", "", "", ""}));
    }

    void theEndMenuItemWithTheNameWindowOpenFilesNothing() {
        // また会いましょう ends the program at once: the name typed so far is not filed.
        const QByteArray table("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        open(table);
        winAHundred();
        Form3 *entry = Form3::current();
        QVERIFY(entry);
        QTest::keyClicks(entry->Text1, "QUIT");
        QTimer::singleShot(0, form->mnuend, &QAction::trigger);
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(folder->read(scores::TableFile), table);
        QCOMPARE(boardNames(), (QStringList{"A", "B", "C", "D"}));
    }

    void theNameWindowOutlivesTheMainWindow() {
        // With the main window gone, OK in the name window still files and saves the entry.
        open(QByteArray());
        winAHundred();
        Form3 *entry = Form3::current();
        QVERIFY(entry);
        form.reset();
        QTest::keyClicks(entry->Text1, "LAST");
        QTest::mouseClick(entry->Command1, Qt::LeftButton);
        QCOMPARE(folder->read(scores::TableFile),
                 QByteArray("100,\"LAST\",0,\"\",0,\"\",0,\"\"\r\n"));
    }
};

QTEST_MAIN(TestScoresGame)
#include "tst_scores_game.moc"
