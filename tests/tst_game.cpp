/*
 * Plays whole games in the real window and checks what a player would see, hear and be told. Each
 * test gets a fresh folder, recorder and form from init(), clicks the form's own buttons and
 * pictures, and in most cases calls the timer handlers directly instead of waiting for them.
 * Chosen draws settle when the gunman comes and where the figures stand, so they must be set
 * before the reset or pop-up that uses them. Results are read from the form's public members, the
 * recorded messages and the global score.
 */
#include "game/form1.h"
#include "runtime/msgbox.h"
#include "runtime/random.h"
#include "runtime/sound.h"
#include "scores/gamestate.h"

#include "playfolder.h"
#include "seams.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using scores::score;

// gunpop = floor(r * 10) + 1: the draw that makes the gunman show at a given pop-up.
float drawFor(int gunpop) {
    // The extra 0.05 aims at the middle of the tenth that belongs to the pop-up, away from
    // rounding at its edges: 3 gives 0.25, and floor(2.5) + 1 is 3 again. The argument must lie
    // between 1 and 10.
    return (gunpop - 1) / 10.0f + 0.05f;
}

class TestGame : public QObject {
    Q_OBJECT
private slots:
    // Qt Test knows these two names and runs them around every test, and around every row of a
    // test with a table.
    void init();
    void cleanup();

    void theWindowIsLaidOutInTwips_data();
    void theWindowIsLaidOutInTwips();
    void theWindowHasItsCaptionColourAndMenus();
    void resetHidesTheFiguresAndPlacesTheGunmanFromTheDraws();

    void aHitScoresByTheReactionTicks_data();
    void aHitScoresByTheReactionTicks();
    void aMissScoresZeroNeverLess_data();
    void aMissScoresZeroNeverLess();
    void theScoreIsShownBeforeItIsToldAndTheGameEndsAfter_data();
    void theScoreIsShownBeforeItIsToldAndTheGameEndsAfter();
    void theDrawsComeAfterAFreshSeedAtEveryResetAndPopUp();
    void drawsAreScaledInSinglePrecision_data();
    void drawsAreScaledInSinglePrecision();
    void aPopUpDuringTheCountHidesTheGunmanAndTheCountGoesOn();
    void theMarkLiesOverTheFiguresAndTheCivilianOverTheGunman();
    void civiliansPopUpUntilTheGunmansTurn();
    void aCountThatRunsOutScoresZero();
    void shootingTheCivilianScoresZero();
    void aClickOnTheRangeCountsOnlyAfterStart();
    void aClickWhereAHiddenFigureLiesReachesTheRange();
    void startAfterAFinishedGameDoesNothingUntilClear();
    void theMenuStartsAndClearsLikeTheButtons();
    void theEndMenuItemEndsTheProgram();
    void theFirstPopUpComesAboutThreePointTwoSecondsAfterStart();

private:
    void popUps(int count);
    void clickOn(QWidget *widget);
    void endGame(const QString &ending, int gunpop);

    // Held in the order they are built, so that even without cleanup() the form would be destroyed
    // first and the folder last.
    std::unique_ptr<PlayFolder> folder;
    std::unique_ptr<Seams> seams;
    std::unique_ptr<Form1> form;
};

void TestGame::init() {
    // The folder comes first because it becomes the current directory, where the form's sounds and
    // score table are to be found. The table is full of 100s, which the best score can equal but
    // not beat.
    folder = std::make_unique<PlayFolder>(
        QStringList{QStringLiteral("po.wav"), QStringLiteral("bakyun.wav")});
    // A full table, so that no score of these games asks for a name.
    folder->write(QStringLiteral("hyo.txt"), "100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n");
    // The recorder and the draws must be in place before the form exists, because its first reset
    // already uses them.
    seams = std::make_unique<Seams>();
    // The reset draws gunpop, then the gunman's Top and Left.
    seams->draws = {drawFor(3), 0.5f, 0.25f};
    form = std::make_unique<Form1>();
    // The unique_ptr owns the form. If closing the window deleted it too, cleanup() would delete
    // it a second time.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

// The form goes while the recorder and the folder it uses are still there. The folder goes last
// and brings back the previous current directory.
void TestGame::cleanup() {
    form.reset();
    seams.reset();
    folder.reset();
}

// Runs the pop-up handler itself, so no test has to wait 3.2 seconds for each pop-up. It works
// whether or not the timer is enabled.
void TestGame::popUps(int count) {
    for (int i = 0; i < count; ++i)
        form->Timer1_Timer();
}

// The click is sent straight to the widget, whatever may lie over its centre.
void TestGame::clickOn(QWidget *widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void TestGame::theWindowIsLaidOutInTwips_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("Command1") << "Command1" << QRect(6, 21, 43, 28);
    QTest::newRow("Command2") << "Command2" << QRect(51, 21, 40, 28);
    QTest::newRow("Label1") << "Label1" << QRect(96, 24, 55, 22);
    QTest::newRow("Label2") << "Label2" << QRect(153, 24, 64, 22);
    QTest::newRow("Label3(1)") << "Label3(1)" << QRect(222, 30, 37, 16);
    QTest::newRow("Label4(2)") << "Label4(2)" << QRect(450, 6, 28, 16);
    QTest::newRow("Label5(3)") << "Label5(3)" << QRect(480, 30, 112, 16);
    // At 15 twips a pixel the inner area of 8715 x 5070 twips is 581 x 338 pixels. The border adds
    // two pixels each way.
    QTest::newRow("Picture1") << "Picture1" << QRect(6, 51, 583, 340);
}

void TestGame::theWindowIsLaidOutInTwips() {
    QFETCH(QString, control);
    QFETCH(QRect, pixels);
    const QMap<QString, QWidget *> controls = {
        {"Command1", form->Command1},   {"Command2", form->Command2},
        {"Label1", form->Label1},       {"Label2", form->Label2},
        {"Label3(1)", form->Label3[1]}, {"Label4(2)", form->Label4[2]},
        {"Label5(3)", form->Label5[3]}, {"Picture1", form->Picture1}};
    // A name used in the table needs an entry in the map: an unknown one would give a null pointer
    // here, and the next line would follow it.
    QWidget *widget = controls[control];
    QCOMPARE(QRect(widget->pos(), widget->size()), pixels);
}

void TestGame::theWindowHasItsCaptionColourAndMenus() {
    QCOMPARE(form->windowTitle(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->centralWidget()->size(), QSize(595, 397));
    // Images compare equal only in the same format, so the icon file is converted to the format in
    // which the pixmap is handed back.
    QCOMPARE(form->windowIcon().pixmap(32).toImage(),
             QImage(":/bullethole.ico").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(form->centralWidget()->palette().color(QPalette::Window), QColor(128, 64, 64));
    QCOMPARE(form->Command1->text(), QStringLiteral("はじめ"));
    QCOMPARE(form->Command2->text(), QStringLiteral("クリア"));
    QStringList bar;
    for (QAction *action : form->menuBar()->actions())
        bar << action->text();
    QCOMPARE(bar, (QStringList{QStringLiteral("ゲーム(&G)"), QStringLiteral("ヘルプ(&H)")}));
    QStringList game;
    // A separator has no text of its own, so it is written as "-" to keep its place in the
    // comparison.
    for (QAction *action : form->menuBar()->actions().first()->menu()->actions())
        game << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(game, (QStringList{QStringLiteral("はじめ(&S)"), QStringLiteral("クリア(&C)"), "-",
                                QStringLiteral("また会いましょう(&X)")}));
    // The range holds the focus at first; Tab goes on to Start, Clear and back.
    form->activateWindow();
    // Until the window is active the application has no focus widget, and the comparisons below
    // would see null.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->Picture1);
    for (QWidget *next :
         {(QWidget *)form->Command1, (QWidget *)form->Command2, (QWidget *)form->Picture1}) {
        // The key goes to whichever widget holds the focus now, so each step starts where the last
        // one ended. After Picture1 the circle is closed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestGame::resetHidesTheFiguresAndPlacesTheGunmanFromTheDraws() {
    QVERIFY(form->Image1->isHidden() && form->Image3->isHidden() && form->Image4->isHidden());
    QCOMPARE(form->Label2->text(), QStringLiteral(" 0"));
    // The draw of 0.25 set in init() gives floor(2.5) + 1.
    QCOMPARE(form->gunpop, 3);
    // The range's inner area is 8715 x 5070 twips.
    QCOMPARE(form->gunmaxy, 5070 - 1035);
    // The furthest place is the range's size less the figure's, so a figure placed within these
    // bounds stays wholly inside.
    QCOMPARE(form->gunmaxx, 8715 - 570);
    QCOMPARE(form->civmaxy, 5070 - 1035);
    QCOMPARE(form->civmaxx, 8715 - 585);
    QCOMPARE(form->Image1->Top(), 2017);  // floor(0.5 * 4035)
    QCOMPARE(form->Image1->Left(), 2036); // floor(0.25 * 8145)
    // A pop-up comes every 3.2 seconds and a reaction tick every 50 ms, so the full count of 50
    // ticks lasts 2.5 seconds.
    QCOMPARE(form->Timer1->Interval(), 3200);
    QCOMPARE(form->Timer2->Interval(), 50);
    QVERIFY(!form->Timer1->Enabled() && !form->Timer2->Enabled());
}

void TestGame::aHitScoresByTheReactionTicks_data() {
    QTest::addColumn<int>("gunpop");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("message");
    QTest::newRow("first pop-up, before any tick") << 1 << 0 << "得点は 100てんです。";
    QTest::newRow("first pop-up, 2 ticks") << 1 << 2 << "得点は 96てんです。";
    // 49 ticks cost 98 points, and the fifth pop-up is still early enough to cost nothing. The
    // same ticks at the tenth leave 1.
    QTest::newRow("fifth pop-up, 49 ticks") << 5 << 49 << "得点は 2てんです。";
    QTest::newRow("sixth pop-up, before any tick") << 6 << 0 << "得点は 99てんです。";
    QTest::newRow("tenth pop-up, 10 ticks") << 10 << 10 << "得点は 79てんです。";
    QTest::newRow("tenth pop-up, 49 ticks") << 10 << 49 << "得点は 1てんです。";
}

void TestGame::aHitScoresByTheReactionTicks() {
    QFETCH(int, gunpop);
    QFETCH(int, ticks);
    QFETCH(QString, message);
    seams->draws = {drawFor(gunpop), 0.1f, 0.1f};
    // init() has already had one reset, so the draws set above take effect only through this
    // second one.
    form->Command2_Click();
    clickOn(form->Command1);
    popUps(gunpop);
    QVERIFY(form->Image1->isVisible());
    QVERIFY(form->Image3->isHidden());
    QVERIFY(form->Timer2->Enabled());
    // The rows stop at 49 ticks, one short of the count's end, so the gunman can still be shot.
    for (int i = 0; i < ticks; ++i)
        form->Timer2_Timer();

    clickOn(form->Image1);
    QCOMPARE(seams->messages, QStringList{message});
    QCOMPARE(seams->told[0].title, QStringLiteral("ナブレク"));
    QCOMPARE(seams->told[0].icon, QMessageBox::Information);
    // Cuts the number out of the message: three characters stand before it and five after it. The
    // blank in front belongs to the number and is shown in the label too, as in " 100".
    QCOMPARE(form->Label2->text(), message.mid(3, message.size() - 8));
    QCOMPARE(rt::lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QVERIFY(form->Image4->isVisible());
    QVERIFY(!form->Timer1->Enabled() && !form->Timer2->Enabled());
    QCOMPARE(form->shot, 1);
    QCOMPARE(form->started, 0);

    // One shot a game: a second click on the gunman changes nothing.
    clickOn(form->Image1);
    // The second click reaches the gunman although the game is over, and no second message
    // follows.
    QCOMPARE(seams->messages.size(), 1);
}

// Ends a fresh game whose gunman comes at the given pop-up: a hit on him before any tick, the
// civilian shot at the first pop-up, a shot on the empty range, or the count run out.
void TestGame::endGame(const QString &ending, int gunpop) {
    seams->draws = {drawFor(gunpop), 0.1f, 0.1f};
    form->Command2_Click();
    clickOn(form->Command1);
    if (ending == "range") {
        // No figure is up yet, and this corner is clear of the gunman's hidden place too: draws of
        // 0.1 put him about 54 pixels in and 26 down.
        QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, QPoint(3, 3));
        return;
    }
    // This needs a gunman due at the second pop-up or later. With gunpop 1 he would come at the
    // first himself and no civilian would be there to shoot.
    if (ending == "civilian") {
        popUps(1);
        clickOn(form->Image3);
        return;
    }
    popUps(gunpop);
    if (ending == "gunman") {
        clickOn(form->Image1);
        return;
    }
    // Any other ending lets the count run out: the gunman is up and 50 ticks pass without a shot.
    for (int i = 0; i < 50; ++i)
        form->Timer2_Timer();
}

void TestGame::aMissScoresZeroNeverLess_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("gunpop");
    // Pop-ups 6 and 10 are the first and the last that count as late, so both ends of the
    // penalty's range are tried.
    for (int gunpop : {6, 10}) {
        const QByteArray late = " with the gunman at pop-up " + QByteArray::number(gunpop);
        QTest::newRow("the count run out" + late) << "count" << gunpop;
        QTest::newRow("the civilian shot" + late) << "civilian" << gunpop;
        QTest::newRow("a click on the range" + late) << "range" << gunpop;
    }
}

// A late gunman costs a point, but a game that scored nothing scores 0, not -1.
void TestGame::aMissScoresZeroNeverLess() {
    QFETCH(QString, ending);
    QFETCH(int, gunpop);
    // Without a lower limit each of these games would come to 0 less 1.
    endGame(ending, gunpop);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QCOMPARE(form->Label2->text(), QStringLiteral(" 0"));
}

void TestGame::theScoreIsShownBeforeItIsToldAndTheGameEndsAfter_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("shotWhileTold");
    QTest::addColumn<QString>("score");
    QTest::newRow("a hit") << "gunman" << 1 << " 100";
    QTest::newRow("the civilian shot") << "civilian" << 1 << " 0";
    QTest::newRow("a click on the range") << "range" << 1 << " 0";
    // The count marks the game as shot only once the message has been answered.
    QTest::newRow("the count run out") << "count" << 0 << " 0";
}

// While the message box tells the score, the score label already shows it and the game still
// counts as started; it is over once OK is pressed.
void TestGame::theScoreIsShownBeforeItIsToldAndTheGameEndsAfter() {
    QFETCH(QString, ending);
    QFETCH(int, shotWhileTold);
    QFETCH(QString, score);
    QString shownWhileTold;
    // The game's own values here are 0 and 1, so -1 left in place shows that no message came.
    int shot = -1, started = -1;
    // The handler runs in the middle of the form's own handling of the shot or the last tick. It
    // can therefore look at the form when the score is told but the game is not yet over.
    rt::setMsgBoxHandler([&](const rt::Message &m) {
        seams->messages << m.text;
        shownWhileTold = form->Label2->text();
        shot = form->shot;
        started = form->started;
    });
    // With the gunman at the second pop-up a civilian comes first, as that ending needs, and no
    // late point is taken from the hit.
    endGame(ending, 2);
    QCOMPARE(seams->messages,
             QStringList{QStringLiteral("得点は") + score + QStringLiteral("てんです。")});
    QCOMPARE(shownWhileTold, score);
    QCOMPARE(shot, shotWhileTold);
    QCOMPARE(started, 1);
    QCOMPARE(form->shot, 1);
    QCOMPARE(form->started, 0);
}

// The reset and every pop-up seed the generator from the clock before they draw.
void TestGame::theDrawsComeAfterAFreshSeedAtEveryResetAndPopUp() {
    // The reset in init() has already been recorded, so the list is emptied before the one under
    // test.
    seams->randomUse.clear();
    form->Command2_Click();
    // One seed serves all three draws: the gunman's pop-up, his Top and his Left.
    QCOMPARE(seams->randomUse, (QStringList{"reseed", "draw", "draw", "draw"}));
    clickOn(form->Command1);
    for (int i = 0; i < 2; ++i) {
        seams->randomUse.clear();
        popUps(1);
        // A pop-up takes two draws, for the civilian's Top and Left. The gunman's turn was settled
        // at the reset and is not drawn again.
        QCOMPARE(seams->randomUse, (QStringList{"reseed", "draw", "draw"}));
    }
}

// Dividing by 16777216, a power of two, is exact, so each row holds precisely the draw it names.
// The first is just under 0.7: times 10 it is about 6.9999999, which rounds to 7 in single
// precision and gives pop-up 8. Double precision would keep the fraction, and floor would lead to
// 7.
void TestGame::drawsAreScaledInSinglePrecision_data() {
    QTest::addColumn<float>("firstDraw");
    QTest::addColumn<float>("secondDraw");
    QTest::addColumn<int>("gunpop");
    QTest::addColumn<int>("top");
    // In double precision the products fall just below 7 and 77.
    QTest::newRow("the gunman's pop-up") << 11744051 / 16777216.0f << 0.5f << 8 << 2017;
    // The second draw times 4035 is about 76.999998. The nearest single-precision number is 77,
    // while a double would be cut to 76.
    QTest::newRow("the gunman's top") << 0.05f << 320160 / 16777216.0f << 1 << 77;
}

// A draw times a bound is a single-precision product, as the game's numbers always were.
void TestGame::drawsAreScaledInSinglePrecision() {
    QFETCH(float, firstDraw);
    QFETCH(float, secondDraw);
    QFETCH(int, gunpop);
    QFETCH(int, top);
    seams->draws = {firstDraw, secondDraw, 0.5f};
    form->Command2_Click();
    QCOMPARE(form->gunpop, gunpop);
    QCOMPARE(form->Image1->Top(), top);
}

// The pop-up timer runs on when the gunman shows: the next pop-up, should it come before the
// count ends, hides him and shows a civilian while the count goes on.
void TestGame::aPopUpDuringTheCountHidesTheGunmanAndTheCountGoesOn() {
    seams->draws = {drawFor(1), 0.1f, 0.1f};
    form->Command2_Click();
    clickOn(form->Command1);
    popUps(1);
    QVERIFY(form->Image1->isVisible());
    QVERIFY(form->Timer1->Enabled());
    for (int i = 0; i < 10; ++i)
        form->Timer2_Timer();
    popUps(1);
    QVERIFY(form->Image1->isHidden());
    QVERIFY(form->Image3->isVisible());
    QVERIFY(form->Timer2->Enabled());
    // During the count score holds the points lost so far, two for each of the ten ticks, not the
    // points still to be won.
    QCOMPARE(score, 20);
    // These 40 ticks bring the count to 50. It was not started afresh when the civilian came.
    for (int i = 0; i < 40; ++i)
        form->Timer2_Timer();
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
}

// Where the three pictures overlap, the mark is on top, then the civilian, then the gunman.
void TestGame::theMarkLiesOverTheFiguresAndTheCivilianOverTheGunman() {
    for (rt::Image *image : {form->Image1, form->Image3, form->Image4}) {
        // All three pictures get the same place and size, 23 pixels square, so a point inside one
        // lies inside the others.
        image->setGeometryTwips(1500, 1500, 345, 345);
        image->show();
    }
    // childAt() passes over hidden widgets. Hiding the top picture after each look therefore
    // uncovers the next one down.
    const QPoint where = form->Image4->geometry().center();
    QCOMPARE(form->Picture1->childAt(where), form->Image4);
    form->Image4->hide();
    QCOMPARE(form->Picture1->childAt(where), form->Image3);
    form->Image3->hide();
    QCOMPARE(form->Picture1->childAt(where), form->Image1);
}

void TestGame::civiliansPopUpUntilTheGunmansTurn() {
    // init() has already settled the gunman's turn as the third pop-up. These are two pairs of Top
    // and Left for the two civilians before him.
    seams->draws = {0.5f, 0.5f, 0.2f, 0.8f};
    clickOn(form->Command1);
    QVERIFY(form->Timer1->Enabled());
    popUps(1);
    QCOMPARE(form->pops, 1);
    QVERIFY(form->Image3->isVisible() && form->Image1->isHidden());
    QCOMPARE(form->Image3->Top(), 2017);  // floor(0.5 * 4035)
    QCOMPARE(form->Image3->Left(), 4065); // floor(0.5 * 8130)
    QCOMPARE(rt::lastSoundRequested(), QStringLiteral("po.wav"));
    popUps(1);
    QCOMPARE(form->Image3->Top(), 807);   // floor(0.2 * 4035)
    QCOMPARE(form->Image3->Left(), 6504); // floor(0.8 * 8130)
    QVERIFY(form->Timer1->Enabled());
    // A civilian does not start the reaction count. It begins when the gunman shows.
    QVERIFY(!form->Timer2->Enabled());
    popUps(1);
    QVERIFY(form->Image1->isVisible() && form->Image3->isHidden());
    QVERIFY(form->Timer2->Enabled());
}

void TestGame::aCountThatRunsOutScoresZero() {
    clickOn(form->Command1);
    popUps(3);
    for (int i = 0; i < 49; ++i)
        form->Timer2_Timer();
    QVERIFY(seams->messages.isEmpty());
    // 49 ticks have cost 98 points and nothing has been told yet. The next tick ends the game.
    QCOMPARE(score, 98);
    form->Timer2_Timer();
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QCOMPARE(form->Label2->text(), QStringLiteral(" 0"));
    // shot is 1 although nobody fired: it also marks a game that ended by itself. The gunman stays
    // in view and no mark is drawn.
    QCOMPARE(form->shot, 1);
    QVERIFY(!form->Timer1->Enabled() && !form->Timer2->Enabled());
    QVERIFY(form->Image1->isVisible());
    QVERIFY(form->Image4->isHidden());
}

void TestGame::shootingTheCivilianScoresZero() {
    seams->draws = {0.5f, 0.5f};
    clickOn(form->Command1);
    popUps(1);
    // The gunman is due at the third pop-up, so the figure up after the first is a civilian.
    clickOn(form->Image3);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QVERIFY(form->Image4->isVisible());
    QCOMPARE(form->shot, 1);
}

void TestGame::aClickOnTheRangeCountsOnlyAfterStart() {
    // Before the start a click on the range is ignored and does not use up the game's one shot.
    clickOn(form->Picture1);
    QVERIFY(seams->messages.isEmpty());
    QCOMPARE(form->shot, 0);

    clickOn(form->Command1);
    // The range can be shot as soon as the game has started, before any figure has come up.
    clickOn(form->Picture1);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QVERIFY(form->Image4->isVisible());
    QCOMPARE(rt::lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QVERIFY(!form->Timer1->Enabled());
}

void TestGame::aClickWhereAHiddenFigureLiesReachesTheRange() {
    // Third pop-up: the gunman is hidden at his place during the first two.
    clickOn(form->Command1);
    popUps(1);
    QVERIFY(form->Image1->isHidden());
    // The gunman already has his place from the reset, though he is hidden. Both geometry() and
    // childAt() count from the range's corner, so the point needs no conversion.
    const QPoint where = form->Image1->geometry().center();
    QWidget *target = form->Picture1->childAt(where);
    // A civilian may happen to stand at this point, so both he and nothing at all are accepted.
    // The hidden gunman is not.
    QVERIFY(target == nullptr || target == form->Image3);
    QTest::mouseClick(form->Picture1, Qt::LeftButton, {}, where);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
}

void TestGame::startAfterAFinishedGameDoesNothingUntilClear() {
    clickOn(form->Command1);
    clickOn(form->Picture1);
    // The finished game still counts as shot, so Start neither runs the timer nor sets started.
    clickOn(form->Command1);
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->started, 0);

    // The draws must be set before Clear is clicked, since Clear is what deals the next game.
    seams->draws = {drawFor(7), 0.9f, 0.75f};
    clickOn(form->Command2);
    QCOMPARE(form->gunpop, 7);
    QCOMPARE(form->Image1->Top(), 3631);  // floor(0.9 * 4035)
    QCOMPARE(form->Image1->Left(), 6108); // floor(0.75 * 8145)
    QVERIFY(form->Image4->isHidden());
    QCOMPARE(form->Label2->text(), QStringLiteral(" 0"));
    clickOn(form->Command1);
    QVERIFY(form->Timer1->Enabled());
    QCOMPARE(form->started, 1);
}

void TestGame::theMenuStartsAndClearsLikeTheButtons() {
    form->mnust->trigger();
    QVERIFY(form->Timer1->Enabled());
    popUps(1);
    // Clear also works in the middle of a game: it stops the pop-up timer, takes the count of
    // pop-ups back to 0 and hides the civilian.
    form->mnucl->trigger();
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->pops, 0);
    QVERIFY(form->Image3->isHidden());
}

void TestGame::theEndMenuItemEndsTheProgram() {
    // The trigger waits until exec() is running, because a request to quit made before that would
    // have no loop to end.
    QTimer::singleShot(0, form->mnuend, &QAction::trigger);
    // If the menu item did not end the program, this would end the loop after five seconds with a
    // code that fails the comparison, instead of leaving the test hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(seams->messages.isEmpty());
}

void TestGame::theFirstPopUpComesAboutThreePointTwoSecondsAfterStart() {
    QElapsedTimer clock;
    clickOn(form->Command1);
    // The clock starts just after the click, when the timer is already running, so the measured
    // time may fall a little short of 3200 ms. The lower limit of 3150 allows for that.
    clock.start();
    // Here the real timer is at work: the macro keeps the event loop going until the pop-up comes,
    // for six seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(form->pops == 1, 6000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 3150, qPrintable(QString::number(elapsed)));
    QVERIFY(form->Image3->isVisible());
}

// The form is made of widgets, so this main creates a QApplication, unlike the tests of the logic
// alone.
QTEST_MAIN(TestGame)
#include "tst_game.moc"
