// The board and the name entry window as the main window drives them: a game that qualifies,
// the name typed and filed, Clear or quitting while the window is open.
#include "gui/accessibility.h"
#include "gui/fonts.h"
#include "gui/mainwindow.h"
#include "gui/nameentrywindow.h"
#include "gui/scoreboard.h"
#include "gui/twips.h"
#include "logic/highscoretable.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QAction>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
// Types into the name box as an input method would: the way Japanese text arrives.
void commitText(QWidget *widget, const QString &text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// Lets the window that closed itself go.
void unload() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QByteArray ShippedLike = "90,\"A\",80,\"B\",70,\"C\",60,\"D\"\r\n";
} // namespace

class TestHighScores : public QObject {
    Q_OBJECT
    std::unique_ptr<PlayFolder> folder;
    std::unique_ptr<Seams> seams;
    HighScoreTable table;
    std::unique_ptr<MainWindow> window;

    QStringList &messages() { return seams->messages; }

    // A main window on the given table file (none for a null one).
    void open(const QByteArray &file = QByteArray()) {
        folder = std::make_unique<PlayFolder>();
        if (!file.isNull())
            folder->write(TableFile, file);
        window = std::make_unique<MainWindow>(table, seams->random, seams->sounds);
        window->show();
    }

    // A game that scores the points given: the gunman at the first pop-up, or at the sixth
    // for an odd score, shot after as many reaction ticks as it takes. The real timers would
    // only cost time here: their handlers run directly.
    void play(int points) {
        const bool late = points % 2 != 0;
        seams->random.draws = {late ? 0.55f : 0.05f, 0.1f, 0.1f};
        Game &game = window->game();
        game.reset();
        QTest::mouseClick(child<QPushButton>(window.get(), "startButton"), Qt::LeftButton);
        for (int i = 0; i < (late ? 6 : 1); ++i)
            game.popUp();
        for (int i = 0; i < ((late ? 99 : 100) - points) / 2; ++i)
            game.reactionTick();
        QWidget *gunman = child(window.get(), "gunman");
        QVERIFY(gunman->isVisible());
        QTest::mouseClick(gunman, Qt::LeftButton);
    }

    // Types the name in the name window and presses ＯＫ.
    static void typeAndOk(NameEntryWindow *entry, const char *name) {
        QTest::keyClicks(child<QPlainTextEdit>(entry, "nameBox"), name);
        QTest::mouseClick(child<QPushButton>(entry, "okButton"), Qt::LeftButton);
    }

    QLabel *boardLabel(const char *kind, int place) const {
        return child<QLabel>(window.get(), QLatin1String(kind) + QString::number(place));
    }
    QStringList boardNames() const {
        QStringList names;
        for (int i = 0; i < Standings::Places; ++i)
            names << boardLabel("name", i)->text();
        return names;
    }
    QStringList boardScores() const {
        QStringList texts;
        for (int i = 0; i < Standings::Places; ++i)
            texts << boardLabel("points", i)->text();
        return texts;
    }
    QList<int> boardPoints() const {
        QList<int> points;
        for (int i = 0; i < Standings::Places; ++i)
            points << boardLabel("points", i)->text().toInt();
        return points;
    }

private slots:
    void initTestCase() { installAccessibleRoles(); }
    void init() { seams = std::make_unique<Seams>(); }
    void cleanup() {
        delete openWindow<NameEntryWindow>();
        window.reset();
        folder.reset();
        seams.reset();
    }

    void everyResetShowsTheTableFromTheFile() {
        // Loading the main window reads hyo.txt onto the board: places 1 and 3 above, 2 and 4
        // below.
        open("90,\"\x8e\x52\x93\x63\",80,\"B\",70,\"C\",60,\"D\"\r\n");
        QCOMPARE(messages(), QStringList());
        QCOMPARE(boardScores(), (QStringList{" 90", " 80", " 70", " 60"}));
        QCOMPARE(boardNames(), (QStringList{QStringLiteral("山田"), "B", "C", "D"}));
        const auto at = [this](int place) {
            return boardLabel("points", place)->mapTo(window.get(), QPoint());
        };
        QVERIFY(at(0).y() < at(1).y());
        QVERIFY(at(0).x() < at(2).x());
    }

    void aFiledEntryIsToldWithTheWholeBoardBackInTheMainWindow() {
        // A screen reader hears the new place, then the board place by place, once.
        open("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        play(100);
        NameEntryWindow *entry = openWindow<NameEntryWindow>();
        QVERIFY(entry);
        QTest::keyClicks(child<QPlainTextEdit>(entry, "nameBox"), "WIN");
        NoticeWatch notices(window.get());
        QTest::mouseClick(child<QPushButton>(entry, "okButton"), Qt::LeftButton);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(notices.told,
                     QStringList{QStringLiteral(
                         "一位 100 WIN。一位 100 WIN、二位 10 A、三位 8 B、四位 6 C")});
    }

    void aWinningShotAsksForTheNameAndOkFilesIt() {
        // A score that beats the fourth place is announced after the score, opens the name
        // window, and OK puts it on the board and in the file.
        open("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        play(100);
        QCOMPARE(messages(), (QStringList{QStringLiteral("得点は 100てんです。"),
                                          QStringLiteral("第 1位です。名前を入力して下さい。")}));
        NameEntryWindow *entry = openWindow<NameEntryWindow>();
        QVERIFY(entry);
        typeAndOk(entry, "WIN");
        QCOMPARE(boardScores(), (QStringList{" 100", " 10", " 8", " 6"}));
        QCOMPARE(boardNames(), (QStringList{"WIN", "A", "B", "C"}));
        QCOMPARE(folder->read(TableFile), QByteArray("100,\"WIN\",10,\"A\",8,\"B\",6,\"C\"\r\n"));
    }

    void aScoreThatTiesTheFourthAsksForNothing() {
        // Only the score is told when the fourth place already holds as much.
        open("100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n");
        play(100);
        QCOMPARE(messages(), QStringList{QStringLiteral("得点は 100てんです。")});
        QVERIFY(!openWindow<NameEntryWindow>());
    }

    void clearWhileTheNameWindowIsOpenFilesTheQualifyingGame() {
        // Clear in the main window resets the game to 0 points; OK in the name window still
        // files the 100 points at the first place.
        open("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        play(100);
        NameEntryWindow *entry = openWindow<NameEntryWindow>();
        QVERIFY(entry);
        QTest::keyClicks(child<QPlainTextEdit>(entry, "nameBox"), "CLR");
        QTest::mouseClick(child<QPushButton>(window.get(), "clearButton"), Qt::LeftButton);
        QCOMPARE(window->game().points(), 0);
        QCOMPARE(child<QLabel>(window.get(), "scoreLabel")->text(), QStringLiteral(" 0"));
        QCOMPARE(openWindow<NameEntryWindow>(), entry);

        QTest::mouseClick(child<QPushButton>(entry, "okButton"), Qt::LeftButton);
        QCOMPARE(boardScores(), (QStringList{" 100", " 10", " 8", " 6"}));
        QCOMPARE(boardNames(), (QStringList{"CLR", "A", "B", "C"}));
        QCOMPARE(folder->read(TableFile), QByteArray("100,\"CLR\",10,\"A\",8,\"B\",6,\"C\"\r\n"));
    }

    void afterTheFileChangedOkFilesTheEntryWhereItsScoreBelongs() {
        // Another game saves while the name window is open, and Clear shows its table: OK files
        // the entry where its score belongs there, not at the place announced before.
        open("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        play(50);
        QCOMPARE(messages().last(), QStringLiteral("第 1位です。名前を入力して下さい。"));
        NameEntryWindow *entry = openWindow<NameEntryWindow>();
        QVERIFY(entry);
        folder->write(TableFile, "90,\"X\",80,\"Y\",70,\"Z\",0,\"W\"\r\n");
        QTest::mouseClick(child<QPushButton>(window.get(), "clearButton"), Qt::LeftButton);
        QCOMPARE(boardScores(), (QStringList{" 90", " 80", " 70", " 0"}));

        typeAndOk(entry, "LATE");
        QCOMPARE(boardScores(), (QStringList{" 90", " 80", " 70", " 50"}));
        QCOMPARE(boardNames(), (QStringList{"X", "Y", "Z", "LATE"}));
        QCOMPARE(folder->read(TableFile), QByteArray("90,\"X\",80,\"Y\",70,\"Z\",50,\"LATE\"\r\n"));
    }

    void aNameTooLongForItsBoxEndsInAnEllipsisAndIsSavedWhole() {
        // A hand-written name wider than its box is cut short on the board with an ellipsis;
        // the file keeps it byte for byte.
        const QByteArray name(300, 'W');
        open("90,\"" + name + "\",80,\"B\",70,\"C\",60,\"D\"\r\n");
        QCOMPARE(messages(), QStringList());
        const QLabel *shown = boardLabel("name", 0);
        QVERIFY2(shown->text().endsWith(u'…'), qPrintable(shown->text()));
        QVERIFY(QString::fromLatin1(name).startsWith(shown->text().chopped(1)));
        QVERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <=
                shown->contentsRect().width());

        play(65);
        typeAndOk(openWindow<NameEntryWindow>(), "E");
        QCOMPARE(folder->read(TableFile), "90,\"" + name + "\",80,\"B\",70,\"C\",65,\"E\"\r\n");
        QCOMPARE(boardNames().mid(1), (QStringList{"B", "C", "E"}));
    }

    void aDamagedFileIsToldWhenTheWindowLoads() {
        // The main window still opens on a damaged file, with an empty board and the reason.
        open("90,\"A\",x\r\n");
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages()[0].contains(QStringLiteral("「hyo.txt」を読み込めませんでした")),
                 qPrintable(messages()[0]));
        QCOMPARE(boardScores(), (QStringList{" 0", " 0", " 0", " 0"}));
        QCOMPARE(boardNames(), (QStringList{"", "", "", ""}));
    }

    void theEndMenuItemWithTheNameWindowOpenFilesNothing() {
        // また会いましょう ends the program at once: the name typed so far is not filed.
        const QByteArray file("10,\"A\",8,\"B\",6,\"C\",4,\"D\"\r\n");
        open(file);
        play(100);
        NameEntryWindow *entry = openWindow<NameEntryWindow>();
        QVERIFY(entry);
        QTest::keyClicks(child<QPlainTextEdit>(entry, "nameBox"), "QUIT");
        QTimer::singleShot(0, child<QAction>(window.get(), "quitAction"), &QAction::trigger);
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(folder->read(TableFile), file);
        QCOMPARE(boardNames(), (QStringList{"A", "B", "C", "D"}));
    }

    void theNameWindowOutlivesTheMainWindow() {
        // With the main window gone, OK in the name window still files and saves the entry.
        open(QByteArray());
        play(100);
        NameEntryWindow *entry = openWindow<NameEntryWindow>();
        QVERIFY(entry);
        window.reset();
        typeAndOk(entry, "LAST");
        QCOMPARE(folder->read(TableFile), QByteArray("100,\"LAST\",0,\"\",0,\"\",0,\"\"\r\n"));
    }

    void theBoardIsEmptyWhenTheMessageTellsWhy();
    void aFailedSaveSaysWhyAndTheBoardKeepsTheEntry();
    void theNameWindowIsLaidOutInTwips();
    void okFilesTheTypedNameAndSaves();
    void enterAddsALineBreakInsteadOfPressingOk();
    void tabMovesToOkInsteadOfTyping();
    void closingByTheFrameFilesNothing();
    void eachShowingAfterAnUnloadStartsAfresh();
    void aSecondQualifyingGameBringsTheSameWindowForward();
};

void TestHighScores::theBoardIsEmptyWhenTheMessageTellsWhy() {
    // The message about a damaged file speaks of the empty table already on the board.
    open(ShippedLike);
    folder->write(TableFile, "90,\"A\"");
    QStringList namesWhenTold;
    setMessageHandler([&](const Message &) { namesWhenTold = boardNames(); });
    window->game().reset();
    QCOMPARE(namesWhenTold, (QStringList{"", "", "", ""}));
}

void TestHighScores::aFailedSaveSaysWhyAndTheBoardKeepsTheEntry() {
    // A save that cannot write names the file and the reason; the game goes on and the board
    // keeps the entry. (The folder is gone, so not even the temporary file can be made.)
    open(ShippedLike);
    play(95);
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    QVERIFY(form);
    QDir(folder->path(".")).mkdir("gone");
    QDir::setCurrent(folder->path("gone"));
    QVERIFY(QDir(folder->path("gone")).removeRecursively());
    messages().clear();
    // The board shows the entry before the save is tried.
    QStringList namesWhenTold;
    setMessageHandler([&](const Message &m) {
        messages() << m.text;
        namesWhenTold = boardNames();
    });
    typeAndOk(form, "ACE");

    QCOMPARE(messages().size(), 1);
    QCOMPARE(namesWhenTold, (QStringList{"ACE", "A", "B", "C"}));
    QVERIFY2(messages()[0].startsWith(
                 QStringLiteral("得点表をファイル「hyo.txt」に保存できませんでした（")),
             qPrintable(messages()[0]));
    QVERIFY2(messages()[0].contains(QStringLiteral("画面の得点表に残し")),
             qPrintable(messages()[0]));
    QCOMPARE(boardNames(), (QStringList{"ACE", "A", "B", "C"}));
    QCOMPARE(boardPoints(), (QList<int>{95, 90, 80, 70}));
    QCOMPARE(folder->read(TableFile), ShippedLike);
}

void TestHighScores::theNameWindowIsLaidOutInTwips() {
    // The window and its three controls stand where the game places them, in its grey.
    open();
    play(50);
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("最高得点登録"));
    QCOMPARE(form->size(), QSize(toPixels(4125), toPixels(1650)));
    QCOMPARE(form->pos(), QPoint(toPixels(3360), toPixels(3120)));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 192, 192));
    QVERIFY(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(!form->isModal());
    QCOMPARE(child<QLabel>(form, "nameCaption")->text(), QStringLiteral("名前"));
    QCOMPARE(child<QLabel>(form, "nameCaption")->geometry(), pixelRect(540, 405, 690, 330));
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->geometry(), pixelRect(1620, 360, 1950, 420));
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->toPlainText(), QString());
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->verticalScrollBarPolicy(),
             Qt::ScrollBarAlwaysOff);
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->horizontalScrollBarPolicy(),
             Qt::ScrollBarAlwaysOff);
    QCOMPARE(child<QPushButton>(form, "okButton")->text(), QStringLiteral("ＯＫ"));
    QCOMPARE(child<QPushButton>(form, "okButton")->geometry(), pixelRect(1665, 1215, 1095, 330));
    QVERIFY(!child<QPushButton>(form, "okButton")->isDefault());
    QVERIFY(!child<QPushButton>(form, "okButton")->autoDefault());
    for (QWidget *w : {static_cast<QWidget *>(child<QLabel>(form, "nameCaption")),
                       static_cast<QWidget *>(child<QPlainTextEdit>(form, "nameBox")),
                       static_cast<QWidget *>(child<QPushButton>(form, "okButton"))}) {
        QCOMPARE(w->font().family(), gameFont(14.25).family());
        QCOMPARE(w->font().pointSizeF(), 14.25);
    }
    QCOMPARE(form->focusWidget(), child<QPlainTextEdit>(form, "nameBox"));
}

void TestHighScores::okFilesTheTypedNameAndSaves() {
    // Typing a name and clicking OK inserts it at its place, refreshes the board, saves the
    // file and unloads the window.
    open("90,\"A\",80,\"B\",80,\"C\",70,\"D\"\r\n");
    play(80);
    QCOMPARE(messages().last(), QStringLiteral("第 4位です。名前を入力して下さい。"));
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    QVERIFY(form);

    QTest::keyClicks(child<QPlainTextEdit>(form, "nameBox"), "Ann ");
    commitText(child<QPlainTextEdit>(form, "nameBox"), QStringLiteral("山田ｶﾅ"));
    QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);

    QCOMPARE(boardPoints(), (QList<int>{90, 80, 80, 80}));
    QCOMPARE(boardNames(), (QStringList{"A", "B", "C", QStringLiteral("Ann 山田ｶﾅ")}));
    QCOMPARE(folder->read(TableFile),
             QByteArray("90,\"A\",80,\"B\",80,\"C\",80,\"Ann \x8e\x52\x93\x63\xb6\xc5\"\r\n"));
    unload();
    QVERIFY(!openWindow<NameEntryWindow>());
}

void TestHighScores::enterAddsALineBreakInsteadOfPressingOk() {
    // OK is not the default button: Enter in the name box is a line break, filed as a space.
    open();
    play(60);
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    QTest::keyClicks(child<QPlainTextEdit>(form, "nameBox"), "AB");
    QTest::keyClick(child<QPlainTextEdit>(form, "nameBox"), Qt::Key_Return);
    QTest::keyClicks(child<QPlainTextEdit>(form, "nameBox"), "CD");
    QTest::keyClick(child<QPlainTextEdit>(form, "nameBox"), Qt::Key_Enter);
    unload();
    QCOMPARE(openWindow<NameEntryWindow>(), form);
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->toPlainText(), QStringLiteral("AB\nCD\n"));
    QVERIFY(!QFile::exists(folder->path(TableFile)));

    QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
    QCOMPARE(boardNames()[0], QStringLiteral("AB CD "));
    QCOMPARE(folder->read(TableFile), QByteArray("60,\"AB CD \",0,\"\",0,\"\",0,\"\"\r\n"));
}

void TestHighScores::tabMovesToOkInsteadOfTyping() {
    // Focus cycles between the name box and OK; Tab types nothing.
    open();
    play(60);
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    form->activateWindow();
    child<QPlainTextEdit>(form, "nameBox")->setFocus();
    QTest::keyClicks(child<QPlainTextEdit>(form, "nameBox"), "A");
    QTest::keyClick(child<QPlainTextEdit>(form, "nameBox"), Qt::Key_Tab);
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->toPlainText(), QStringLiteral("A"));
    QCOMPARE(form->focusWidget(), child<QPushButton>(form, "okButton"));
}

void TestHighScores::closingByTheFrameFilesNothing() {
    // Closing the window by its frame unloads it; the table and the file stay as they were.
    open(ShippedLike);
    play(99);
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    QTest::keyClicks(child<QPlainTextEdit>(form, "nameBox"), "NOBODY");
    QVERIFY(form->close());
    unload();
    QVERIFY(!openWindow<NameEntryWindow>());
    QCOMPARE(boardPoints(), (QList<int>{90, 80, 70, 60}));
    QCOMPARE(boardNames(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(folder->read(TableFile), ShippedLike);
}

void TestHighScores::eachShowingAfterAnUnloadStartsAfresh() {
    // After an unload the next qualifying game gets a new, empty window.
    open();
    play(50);
    QPointer<NameEntryWindow> first = openWindow<NameEntryWindow>();
    QTest::keyClicks(child<QPlainTextEdit>(first, "nameBox"), "OLD");
    first->close();
    unload();
    QVERIFY(!first);
    play(50);
    QVERIFY(openWindow<NameEntryWindow>());
    QCOMPARE(child<QPlainTextEdit>(openWindow<NameEntryWindow>(), "nameBox")->toPlainText(),
             QString());
}

void TestHighScores::aSecondQualifyingGameBringsTheSameWindowForward() {
    // A second qualifying game while the window is open brings the same window forward, with
    // what was typed; OK files the newer game at its place.
    open(ShippedLike);
    play(95);
    NameEntryWindow *form = openWindow<NameEntryWindow>();
    QTest::keyClicks(child<QPlainTextEdit>(form, "nameBox"), "KEEP");
    play(65);
    QCOMPARE(openWindow<NameEntryWindow>(), form);
    QCOMPARE(messages(), (QStringList{QStringLiteral("得点は 95てんです。"),
                                      QStringLiteral("第 1位です。名前を入力して下さい。"),
                                      QStringLiteral("得点は 65てんです。"),
                                      QStringLiteral("第 4位です。名前を入力して下さい。")}));
    QCOMPARE(child<QPlainTextEdit>(form, "nameBox")->toPlainText(), QStringLiteral("KEEP"));
    QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
    QCOMPARE(boardPoints(), (QList<int>{90, 80, 70, 65}));
    QCOMPARE(boardNames()[3], QStringLiteral("KEEP"));
}

QTEST_MAIN(TestHighScores)
#include "tst_highscores.moc"
