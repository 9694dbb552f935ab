#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/scoreboard.h"
#include "gui/sound.h"
#include "logic/highscoretable.h"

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

// gunmanPopUp = floor(r * 10) + 1: the draw that makes the gunman show at a given pop-up.
float drawFor(int gunmanPopUp) {
    return (gunmanPopUp - 1) / 10.0f + 0.05f;
}

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void theWindowIsLaidOutInTwips_data();
    void theWindowIsLaidOutInTwips();
    void theWindowHasItsCaptionColourAndMenus();
    void theWindowNeverShrinksBelowTheRangeAndTheBoard();
    void resetHidesTheFiguresAndPlacesTheGunmanFromTheDraws();

    void aHitScoresByTheReactionTicks_data();
    void aHitScoresByTheReactionTicks();
    void aMissScoresZeroNeverLess_data();
    void aMissScoresZeroNeverLess();
    void theScoreIsShownBeforeItIsToldAndTheGameEndsAfter_data();
    void theScoreIsShownBeforeItIsToldAndTheGameEndsAfter();
    void theScoreAndTheMarkArePaintedBeforeTheMessageBoxComes();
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
    void endGame(const QString &ending, int gunmanPopUp);

    std::unique_ptr<PlayFolder> folder;
    std::unique_ptr<Seams> seams;
    HighScoreTable table;
    std::unique_ptr<MainWindow> form;
};

void TestMainWindow::init() {
    folder = std::make_unique<PlayFolder>(
        QStringList{QStringLiteral("po.wav"), QStringLiteral("bakyun.wav")});
    // A full table, so that no score of these games asks for a name.
    folder->write(QStringLiteral("hyo.txt"), "100,\"A\",100,\"B\",100,\"C\",100,\"D\"\r\n");
    seams = std::make_unique<Seams>();
    // The reset draws gunmanPopUp, then the gunman's Top and Left.
    seams->random.draws = {drawFor(3), 0.5f, 0.25f};
    form = std::make_unique<MainWindow>(table, seams->random);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestMainWindow::cleanup() {
    form.reset();
    seams.reset();
    folder.reset();
}

void TestMainWindow::popUps(int count) {
    for (int i = 0; i < count; ++i)
        form->popUp();
}

void TestMainWindow::clickOn(QWidget *widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void TestMainWindow::theWindowIsLaidOutInTwips_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("startButton") << "startButton" << QRect(6, 21, 43, 28);
    QTest::newRow("clearButton") << "clearButton" << QRect(51, 21, 40, 28);
    QTest::newRow("scoreCaption") << "scoreCaption" << QRect(96, 24, 55, 22);
    QTest::newRow("scoreLabel") << "scoreLabel" << QRect(153, 24, 64, 22);
    QTest::newRow("board heading 1") << "board heading 1" << QRect(222, 30, 37, 16);
    QTest::newRow("board points 2") << "board points 2" << QRect(450, 6, 28, 16);
    QTest::newRow("board name 3") << "board name 3" << QRect(480, 30, 112, 16);
    QTest::newRow("range") << "range" << QRect(6, 51, 583, 340);
}

void TestMainWindow::theWindowIsLaidOutInTwips() {
    QFETCH(QString, control);
    QFETCH(QRect, pixels);
    const QMap<QString, QWidget *> controls = {{"startButton", form->startButton},
                                               {"clearButton", form->clearButton},
                                               {"scoreCaption", form->scoreCaption},
                                               {"scoreLabel", form->scoreLabel},
                                               {"board heading 1", form->board->headings[1]},
                                               {"board points 2", form->board->points[2]},
                                               {"board name 3", form->board->names[3]},
                                               {"range", form->range}};
    QWidget *widget = controls[control];
    QCOMPARE(QRect(widget->mapTo(form->centralWidget(), QPoint()), widget->size()), pixels);
}

void TestMainWindow::theWindowHasItsCaptionColourAndMenus() {
    QCOMPARE(form->windowTitle(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->centralWidget()->size(), QSize(595, 397));
    QCOMPARE(form->windowIcon().pixmap(32).toImage(),
             QImage(":/bullethole.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(form->centralWidget()->palette().color(QPalette::Window), QColor(128, 64, 64));
    QCOMPARE(form->startButton->text(), QStringLiteral("はじめ"));
    QCOMPARE(form->clearButton->text(), QStringLiteral("クリア"));
    QStringList bar;
    for (QAction *action : form->menuBar()->actions())
        bar << action->text();
    QCOMPARE(bar, (QStringList{QStringLiteral("ゲーム(&G)"), QStringLiteral("ヘルプ(&H)")}));
    QStringList game;
    for (QAction *action : form->menuBar()->actions().first()->menu()->actions())
        game << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(game, (QStringList{QStringLiteral("はじめ(&S)"), QStringLiteral("クリア(&C)"), "-",
                                QStringLiteral("また会いましょう(&X)")}));
    // The range holds the focus at first; Tab goes on to Start, Clear and back.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->range);
    for (QWidget *next :
         {(QWidget *)form->startButton, (QWidget *)form->clearButton, (QWidget *)form->range}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // One crosshair over the range and every figure on it, the range's own.
    const QCursor crosshair = form->range->cursor();
    QCOMPARE(crosshair.shape(), Qt::BitmapCursor);
    for (QWidget *figure : {form->gunman, form->civilian})
        QCOMPARE(figure->cursor().pixmap().cacheKey(), crosshair.pixmap().cacheKey());
}

// The frame is sizable, but a smaller window would cut the range and the board off.
void TestMainWindow::theWindowNeverShrinksBelowTheRangeAndTheBoard() {
    const QSize designed = form->size();
    form->resize(200, 150);
    QCOMPARE(form->size(), designed);
    QCOMPARE(form->centralWidget()->size(), QSize(595, 397));
    form->resize(designed + QSize(100, 50));
    QCOMPARE(form->range->geometry(), QRect(6, 51, 583, 340));
}

void TestMainWindow::resetHidesTheFiguresAndPlacesTheGunmanFromTheDraws() {
    QVERIFY(form->gunman->isHidden() && form->civilian->isHidden() && !form->shotMark->isShown());
    QCOMPARE(form->scoreLabel->text(), QStringLiteral(" 0"));
    QCOMPARE(form->round().gunmanPopUp(), 3);
    // The range's inner area is 8715 x 5070 twips.
    QCOMPARE(form->round().gunmanMaxTop(), 5070 - 1035);
    QCOMPARE(form->round().gunmanMaxLeft(), 8715 - 570);
    QCOMPARE(form->round().civilianMaxTop(), 5070 - 1035);
    QCOMPARE(form->round().civilianMaxLeft(), 8715 - 585);
    QCOMPARE(form->gunman->topTwips(), 2017);  // floor(0.5 * 4035)
    QCOMPARE(form->gunman->leftTwips(), 2036); // floor(0.25 * 8145)
    QCOMPARE(form->popUpTimer->interval(), 3200);
    QCOMPARE(form->reactionTimer->interval(), 50);
    QVERIFY(!form->popUpTimer->isEnabled() && !form->reactionTimer->isEnabled());
}

void TestMainWindow::aHitScoresByTheReactionTicks_data() {
    QTest::addColumn<int>("gunmanPopUp");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("message");
    QTest::newRow("first pop-up, before any tick") << 1 << 0 << "得点は 100てんです。";
    QTest::newRow("first pop-up, 2 ticks") << 1 << 2 << "得点は 96てんです。";
    QTest::newRow("fifth pop-up, 49 ticks") << 5 << 49 << "得点は 2てんです。";
    QTest::newRow("sixth pop-up, before any tick") << 6 << 0 << "得点は 99てんです。";
    QTest::newRow("tenth pop-up, 10 ticks") << 10 << 10 << "得点は 79てんです。";
    QTest::newRow("tenth pop-up, 49 ticks") << 10 << 49 << "得点は 1てんです。";
}

void TestMainWindow::aHitScoresByTheReactionTicks() {
    QFETCH(int, gunmanPopUp);
    QFETCH(int, ticks);
    QFETCH(QString, message);
    seams->random.draws = {drawFor(gunmanPopUp), 0.1f, 0.1f};
    form->reset();
    clickOn(form->startButton);
    popUps(gunmanPopUp);
    QVERIFY(form->gunman->isVisible());
    QVERIFY(form->civilian->isHidden());
    QVERIFY(form->reactionTimer->isEnabled());
    for (int i = 0; i < ticks; ++i)
        form->reactionTick();

    clickOn(form->gunman);
    QCOMPARE(seams->messages, QStringList{message});
    QCOMPARE(seams->told[0].title, QStringLiteral("ナブレク"));
    QCOMPARE(seams->told[0].icon, QMessageBox::Information);
    QCOMPARE(form->scoreLabel->text(), message.mid(3, message.size() - 8));
    QCOMPARE(lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QVERIFY(form->shotMark->isShown());
    QVERIFY(!form->popUpTimer->isEnabled() && !form->reactionTimer->isEnabled());
    QCOMPARE(form->round().shotFired(), 1);
    QCOMPARE(form->round().started(), 0);

    // One shot a game: a second click on the gunman changes nothing.
    clickOn(form->gunman);
    QCOMPARE(seams->messages.size(), 1);
}

// Ends a fresh game whose gunman comes at the given pop-up: a hit on him before any tick, the
// civilian shot at the first pop-up, a shot on the empty range, or the count run out.
void TestMainWindow::endGame(const QString &ending, int gunmanPopUp) {
    seams->random.draws = {drawFor(gunmanPopUp), 0.1f, 0.1f};
    form->reset();
    clickOn(form->startButton);
    if (ending == "range") {
        QTest::mouseClick(form->range, Qt::LeftButton, {}, QPoint(3, 3));
        return;
    }
    if (ending == "civilian") {
        popUps(1);
        clickOn(form->civilian);
        return;
    }
    popUps(gunmanPopUp);
    if (ending == "gunman") {
        clickOn(form->gunman);
        return;
    }
    for (int i = 0; i < 50; ++i)
        form->reactionTick();
}

void TestMainWindow::aMissScoresZeroNeverLess_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("gunmanPopUp");
    for (int gunmanPopUp : {6, 10}) {
        const QByteArray late = " with the gunman at pop-up " + QByteArray::number(gunmanPopUp);
        QTest::newRow("the count run out" + late) << "count" << gunmanPopUp;
        QTest::newRow("the civilian shot" + late) << "civilian" << gunmanPopUp;
        QTest::newRow("a click on the range" + late) << "range" << gunmanPopUp;
    }
}

// A late gunman costs a point, but a game that scored nothing scores 0, not -1.
void TestMainWindow::aMissScoresZeroNeverLess() {
    QFETCH(QString, ending);
    QFETCH(int, gunmanPopUp);
    endGame(ending, gunmanPopUp);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QCOMPARE(form->scoreLabel->text(), QStringLiteral(" 0"));
}

void TestMainWindow::theScoreIsShownBeforeItIsToldAndTheGameEndsAfter_data() {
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
void TestMainWindow::theScoreIsShownBeforeItIsToldAndTheGameEndsAfter() {
    QFETCH(QString, ending);
    QFETCH(int, shotWhileTold);
    QFETCH(QString, score);
    QString shownWhileTold;
    int shotFired = -1, started = -1;
    setMessageHandler([&](const Message &m) {
        seams->messages << m.text;
        shownWhileTold = form->scoreLabel->text();
        shotFired = form->round().shotFired();
        started = form->round().started();
    });
    endGame(ending, 2);
    QCOMPARE(seams->messages,
             QStringList{QStringLiteral("得点は") + score + QStringLiteral("てんです。")});
    QCOMPARE(shownWhileTold, score);
    QCOMPARE(shotFired, shotWhileTold);
    QCOMPARE(started, 1);
    QCOMPARE(form->round().shotFired(), 1);
    QCOMPARE(form->round().started(), 0);
}

namespace {
// Records what a label showed at each of its paints, and how often a mark was painted shown.
class Paints : public QObject {
public:
    explicit Paints(QWidget *widget) { widget->installEventFilter(this); }
    QStringList texts;
    int markShown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto *label = qobject_cast<QLabel *>(watched))
            texts << label->text();
        if (auto *mark = qobject_cast<ShotMark *>(watched))
            markShown += mark->isShown() &&
                         static_cast<QPaintEvent *>(event)->region().intersects(mark->markRect());
        return false;
    }
};
} // namespace

// A box takes a while to come up: the player sees the score and the hole before it does.
void TestMainWindow::theScoreAndTheMarkArePaintedBeforeTheMessageBoxComes() {
    seams->random.draws = {drawFor(1), 0.1f, 0.1f};
    form->reset();
    clickOn(form->startButton);
    popUps(1);
    QTest::qWait(50); // everything pending painted
    Paints label(form->scoreLabel), mark(form->shotMark);
    QStringList shownWhenTold;
    int markPaintsWhenTold = 0;
    setMessageHandler([&](const Message &) {
        shownWhenTold = label.texts;
        markPaintsWhenTold = mark.markShown;
    });
    clickOn(form->gunman);
    QCOMPARE(shownWhenTold, QStringList{QStringLiteral(" 100")});
    QVERIFY(markPaintsWhenTold > 0);
}

// The reset and every pop-up seed the generator from the clock before they draw.
void TestMainWindow::theDrawsComeAfterAFreshSeedAtEveryResetAndPopUp() {
    seams->random.use.clear();
    form->reset();
    QCOMPARE(seams->random.use, (QStringList{"reseed", "draw", "draw", "draw"}));
    clickOn(form->startButton);
    for (int i = 0; i < 2; ++i) {
        seams->random.use.clear();
        popUps(1);
        QCOMPARE(seams->random.use, (QStringList{"reseed", "draw", "draw"}));
    }
}

void TestMainWindow::drawsAreScaledInSinglePrecision_data() {
    QTest::addColumn<float>("firstDraw");
    QTest::addColumn<float>("secondDraw");
    QTest::addColumn<int>("gunmanPopUp");
    QTest::addColumn<int>("top");
    // In double precision the products fall just below 7 and 77.
    QTest::newRow("the gunman's pop-up") << 11744051 / 16777216.0f << 0.5f << 8 << 2017;
    QTest::newRow("the gunman's top") << 0.05f << 320160 / 16777216.0f << 1 << 77;
}

// A draw times a bound is a single-precision product, as the game's numbers always were.
void TestMainWindow::drawsAreScaledInSinglePrecision() {
    QFETCH(float, firstDraw);
    QFETCH(float, secondDraw);
    QFETCH(int, gunmanPopUp);
    QFETCH(int, top);
    seams->random.draws = {firstDraw, secondDraw, 0.5f};
    form->reset();
    QCOMPARE(form->round().gunmanPopUp(), gunmanPopUp);
    QCOMPARE(form->gunman->topTwips(), top);
}

// The pop-up timer runs on when the gunman shows: the next pop-up, should it come before the
// count ends, hides him and shows a civilian while the count goes on.
void TestMainWindow::aPopUpDuringTheCountHidesTheGunmanAndTheCountGoesOn() {
    seams->random.draws = {drawFor(1), 0.1f, 0.1f};
    form->reset();
    clickOn(form->startButton);
    popUps(1);
    QVERIFY(form->gunman->isVisible());
    QVERIFY(form->popUpTimer->isEnabled());
    for (int i = 0; i < 10; ++i)
        form->reactionTick();
    popUps(1);
    QVERIFY(form->gunman->isHidden());
    QVERIFY(form->civilian->isVisible());
    QVERIFY(form->reactionTimer->isEnabled());
    QCOMPARE(form->round().points(), 20);
    for (int i = 0; i < 40; ++i)
        form->reactionTick();
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
}

// Where the three pictures overlap, the mark is drawn over the figures and the civilian over
// the gunman: each picture on top changes what the player sees there, none beneath does.
void TestMainWindow::theMarkLiesOverTheFiguresAndTheCivilianOverTheGunman() {
    form->gunman->setGeometryTwips(1500, 1500, 345, 345);
    form->civilian->setGeometryTwips(1500, 1500, 345, 345);
    form->shotMark->setLeftTwips(1500);
    form->shotMark->setTopTwips(1500);
    const QRect area = form->shotMark->markRect().translated(form->shotMark->pos());
    auto seen = [&](bool gunman, bool civilian, bool mark) {
        form->gunman->setVisible(gunman);
        form->civilian->setVisible(civilian);
        form->shotMark->setShown(mark);
        return form->range->grab(area).toImage();
    };
    const QImage gunman = seen(true, false, false), civilian = seen(false, true, false);
    QVERIFY(gunman != civilian);
    QCOMPARE(seen(true, true, false), civilian);
    QVERIFY(seen(true, false, true) != gunman);
    QVERIFY(seen(false, true, true) != civilian);
    QCOMPARE(seen(true, true, true), seen(false, true, true));
}

void TestMainWindow::civiliansPopUpUntilTheGunmansTurn() {
    seams->random.draws = {0.5f, 0.5f, 0.2f, 0.8f};
    clickOn(form->startButton);
    QVERIFY(form->popUpTimer->isEnabled());
    popUps(1);
    QCOMPARE(form->round().popUps(), 1);
    QVERIFY(form->civilian->isVisible() && form->gunman->isHidden());
    QCOMPARE(form->civilian->topTwips(), 2017);  // floor(0.5 * 4035)
    QCOMPARE(form->civilian->leftTwips(), 4065); // floor(0.5 * 8130)
    QCOMPARE(lastSoundRequested(), QStringLiteral("po.wav"));
    popUps(1);
    QCOMPARE(form->civilian->topTwips(), 807);   // floor(0.2 * 4035)
    QCOMPARE(form->civilian->leftTwips(), 6504); // floor(0.8 * 8130)
    QVERIFY(form->popUpTimer->isEnabled());
    QVERIFY(!form->reactionTimer->isEnabled());
    popUps(1);
    QVERIFY(form->gunman->isVisible() && form->civilian->isHidden());
    QVERIFY(form->reactionTimer->isEnabled());
}

void TestMainWindow::aCountThatRunsOutScoresZero() {
    clickOn(form->startButton);
    popUps(3);
    for (int i = 0; i < 49; ++i)
        form->reactionTick();
    QVERIFY(seams->messages.isEmpty());
    QCOMPARE(form->round().points(), 98);
    form->reactionTick();
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QCOMPARE(form->scoreLabel->text(), QStringLiteral(" 0"));
    QCOMPARE(form->round().shotFired(), 1);
    QVERIFY(!form->popUpTimer->isEnabled() && !form->reactionTimer->isEnabled());
    QVERIFY(form->gunman->isVisible());
    QVERIFY(!form->shotMark->isShown());
}

void TestMainWindow::shootingTheCivilianScoresZero() {
    seams->random.draws = {0.5f, 0.5f};
    clickOn(form->startButton);
    popUps(1);
    clickOn(form->civilian);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QVERIFY(form->shotMark->isShown());
    QCOMPARE(form->round().shotFired(), 1);
}

void TestMainWindow::aClickOnTheRangeCountsOnlyAfterStart() {
    clickOn(form->range);
    QVERIFY(seams->messages.isEmpty());
    QCOMPARE(form->round().shotFired(), 0);

    clickOn(form->startButton);
    clickOn(form->range);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
    QVERIFY(form->shotMark->isShown());
    QCOMPARE(lastSoundRequested(), QStringLiteral("bakyun.wav"));
    QVERIFY(!form->popUpTimer->isEnabled());
}

void TestMainWindow::aClickWhereAHiddenFigureLiesReachesTheRange() {
    // Third pop-up: the gunman is hidden at his place during the first two.
    clickOn(form->startButton);
    popUps(1);
    QVERIFY(form->gunman->isHidden());
    const QPoint where = form->gunman->geometry().center();
    QWidget *target = form->range->childAt(where);
    QVERIFY(target == nullptr || target == form->civilian);
    QTest::mouseClick(form->range, Qt::LeftButton, {}, where);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
}

void TestMainWindow::startAfterAFinishedGameDoesNothingUntilClear() {
    clickOn(form->startButton);
    clickOn(form->range);
    clickOn(form->startButton);
    QVERIFY(!form->popUpTimer->isEnabled());
    QCOMPARE(form->round().started(), 0);

    seams->random.draws = {drawFor(7), 0.9f, 0.75f};
    clickOn(form->clearButton);
    QCOMPARE(form->round().gunmanPopUp(), 7);
    QCOMPARE(form->gunman->topTwips(), 3631);  // floor(0.9 * 4035)
    QCOMPARE(form->gunman->leftTwips(), 6108); // floor(0.75 * 8145)
    QVERIFY(!form->shotMark->isShown());
    QCOMPARE(form->scoreLabel->text(), QStringLiteral(" 0"));
    clickOn(form->startButton);
    QVERIFY(form->popUpTimer->isEnabled());
    QCOMPARE(form->round().started(), 1);
}

void TestMainWindow::theMenuStartsAndClearsLikeTheButtons() {
    form->startAction->trigger();
    QVERIFY(form->popUpTimer->isEnabled());
    popUps(1);
    form->clearAction->trigger();
    QVERIFY(!form->popUpTimer->isEnabled());
    QCOMPARE(form->round().popUps(), 0);
    QVERIFY(form->civilian->isHidden());
}

void TestMainWindow::theEndMenuItemEndsTheProgram() {
    QTimer::singleShot(0, form->quitAction, &QAction::trigger);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(seams->messages.isEmpty());
}

void TestMainWindow::theFirstPopUpComesAboutThreePointTwoSecondsAfterStart() {
    QElapsedTimer clock;
    clickOn(form->startButton);
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(form->round().popUps() == 1, 6000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 3150, qPrintable(QString::number(elapsed)));
    QVERIFY(form->civilian->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
