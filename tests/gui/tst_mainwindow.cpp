// The main window as the player sees it: its layout, what it shows of the game, and real clicks
// on its controls reaching the game.
#include "gui/controls.h"
#include "gui/helpwindow.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "logic/highscoretable.h"

#include "playfolder.h"
#include "seams.h"
#include "windows.h"

#include <QAction>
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
    void theWindowShowsTheGameAsDealt();
    void aClickScoresAndIsToldInABox_data();
    void aClickScoresAndIsToldInABox();
    void theScoreIsShownBeforeItIsTold();
    void theScoreAndTheMarkArePaintedBeforeTheMessageBoxComes();
    void civiliansPopUpWhereTheGameDrewThem();
    void theMarkLiesOverTheFiguresAndTheCivilianOverTheGunman();
    void aClickWhereAHiddenFigureLiesReachesTheRange();
    void theMenuStartsAndClearsLikeTheButtons();
    void theEndMenuItemEndsTheProgram();
    void theDesktopsKeysStartOpenTheHelpAndQuit();

private:
    template <class T = QWidget> T *control(const QString &name) const {
        return child<T>(form.get(), name);
    }
    void popUps(int count);
    void clickOn(QWidget *widget);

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
    form = std::make_unique<MainWindow>(table, seams->random, seams->sounds);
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
        form->game().popUp();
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
    const QMap<QString, QString> names = {
        {"board heading 1", "heading1"}, {"board points 2", "points2"}, {"board name 3", "name3"}};
    QWidget *widget = child(form.get(), names.value(control, control));
    QCOMPARE(QRect(widget->mapTo(form->centralWidget(), QPoint()), widget->size()), pixels);
}

void TestMainWindow::theWindowHasItsCaptionColourAndMenus() {
    QCOMPARE(form->windowTitle(), QStringLiteral("ガルトラン"));
    QCOMPARE(form->centralWidget()->size(), QSize(595, 397));
    QCOMPARE(form->windowIcon().pixmap(32).toImage(),
             QImage(":/bullethole.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(form->centralWidget()->palette().color(QPalette::Window), QColor(128, 64, 64));
    QCOMPARE(control<QPushButton>("startButton")->text(), QStringLiteral("はじめ"));
    QCOMPARE(control<QPushButton>("clearButton")->text(), QStringLiteral("クリア"));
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
    QCOMPARE(QApplication::focusWidget(), control("range"));
    for (const char *next : {"startButton", "clearButton", "range"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control(next));
    }
    // One crosshair over the range and every figure on it, the range's own.
    const QCursor crosshair = control("range")->cursor();
    QCOMPARE(crosshair.shape(), Qt::BitmapCursor);
    for (const char *figure : {"gunman", "civilian"})
        QCOMPARE(control(figure)->cursor().pixmap().cacheKey(), crosshair.pixmap().cacheKey());
}

// The frame is sizable, but a smaller window would cut the range and the board off.
void TestMainWindow::theWindowNeverShrinksBelowTheRangeAndTheBoard() {
    const QSize designed = form->size();
    form->resize(200, 150);
    QCOMPARE(form->size(), designed);
    QCOMPARE(form->centralWidget()->size(), QSize(595, 397));
    form->resize(designed + QSize(100, 50));
    QCOMPARE(control("range")->geometry(), QRect(6, 51, 583, 340));
}

void TestMainWindow::theWindowShowsTheGameAsDealt() {
    auto *gunman = control<Picture>("gunman");
    QVERIFY(gunman->isHidden() && control("civilian")->isHidden());
    QVERIFY(!control<ShotMark>("shotMark")->isShown());
    QCOMPARE(control<QLabel>("scoreLabel")->text(), QStringLiteral(" 0"));
    QCOMPARE(form->game().gunmanPopUp(), 3);
    // The game measures the range's inner area, 8715 x 5070 twips, and the figures.
    QCOMPARE(form->game().gunmanRoom(), QPoint(8715 - 570, 5070 - 1035));
    QCOMPARE(form->game().civilianRoom(), QPoint(8715 - 585, 5070 - 1035));
    QCOMPARE(gunman->topTwips(), 2017);  // floor(0.5 * 4035)
    QCOMPARE(gunman->leftTwips(), 2036); // floor(0.25 * 8145)
}

void TestMainWindow::aClickScoresAndIsToldInABox_data() {
    QTest::addColumn<int>("gunmanPopUp");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("clicked"); // a control, or none: the count runs out
    QTest::addColumn<QString>("message");
    QTest::newRow("the gunman before any tick") << 1 << 0 << "gunman"
                                                << "得点は 100てんです。";
    QTest::newRow("the gunman after 2 ticks") << 1 << 2 << "gunman"
                                              << "得点は 96てんです。";
    QTest::newRow("a late gunman after 10 ticks") << 10 << 10 << "gunman"
                                                  << "得点は 79てんです。";
    QTest::newRow("the civilian") << 2 << 0 << "civilian"
                                  << "得点は 0てんです。";
    QTest::newRow("the empty range") << 6 << 0 << "range"
                                     << "得点は 0てんです。";
    QTest::newRow("nothing, the count runs out") << 6 << 50 << "none"
                                                 << "得点は 0てんです。";
}

// Real clicks on the figures and the range reach the game; the window shows its score in the
// label, tells it in a box and plays the shot.
void TestMainWindow::aClickScoresAndIsToldInABox() {
    QFETCH(int, gunmanPopUp);
    QFETCH(int, ticks);
    QFETCH(QString, clicked);
    QFETCH(QString, message);
    seams->random.draws = {drawFor(gunmanPopUp), 0.1f, 0.1f};
    clickOn(control("clearButton"));
    clickOn(control("startButton"));
    popUps(clicked == "civilian" ? 1 : clicked == "range" ? 0 : gunmanPopUp);
    for (int i = 0; i < ticks; ++i)
        form->game().reactionTick();
    seams->sounds.played.clear();
    if (clicked != "none") {
        QVERIFY(control(clicked)->isVisible());
        clickOn(control(clicked));
    }

    QCOMPARE(seams->messages, QStringList{message});
    QCOMPARE(seams->told[0].title, QStringLiteral("ナブレク"));
    QCOMPARE(seams->told[0].icon, QMessageBox::Information);
    QCOMPARE(control<QLabel>("scoreLabel")->text(), message.mid(3, message.size() - 8));
    QCOMPARE(seams->sounds.played,
             clicked == "none" ? QStringList() : QStringList{QStringLiteral("bakyun.wav")});
    QCOMPARE(control<ShotMark>("shotMark")->isShown(), clicked != "none");
    // One shot a game: a second click changes nothing.
    clickOn(control(clicked == "none" ? "range" : clicked));
    QCOMPARE(seams->messages.size(), 1);
}

// While the message box tells the score, the score label already shows it.
void TestMainWindow::theScoreIsShownBeforeItIsTold() {
    QString shownWhileTold;
    setMessageHandler(
        [&](const Message &) { shownWhileTold = control<QLabel>("scoreLabel")->text(); });
    seams->random.draws = {drawFor(1), 0.1f, 0.1f};
    form->game().reset();
    clickOn(control("startButton"));
    popUps(1);
    form->game().reactionTick();
    clickOn(control("gunman"));
    QCOMPARE(shownWhileTold, QStringLiteral(" 98"));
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
    form->game().reset();
    clickOn(control("startButton"));
    popUps(1);
    QTest::qWait(50); // everything pending painted
    Paints label(control("scoreLabel")), mark(control("shotMark"));
    QStringList shownWhenTold;
    int markPaintsWhenTold = 0;
    setMessageHandler([&](const Message &) {
        shownWhenTold = label.texts;
        markPaintsWhenTold = mark.markShown;
    });
    clickOn(control("gunman"));
    QCOMPARE(shownWhenTold, QStringList{QStringLiteral(" 100")});
    QVERIFY(markPaintsWhenTold > 0);
}

void TestMainWindow::civiliansPopUpWhereTheGameDrewThem() {
    seams->random.draws = {0.5f, 0.5f, 0.2f, 0.8f};
    clickOn(control("startButton"));
    auto *civilian = control<Picture>("civilian");
    popUps(1);
    QVERIFY(civilian->isVisible() && control("gunman")->isHidden());
    QCOMPARE(civilian->topTwips(), 2017);  // floor(0.5 * 4035)
    QCOMPARE(civilian->leftTwips(), 4065); // floor(0.5 * 8130)
    QCOMPARE(seams->sounds.played, QStringList{QStringLiteral("po.wav")});
    popUps(1);
    QCOMPARE(civilian->topTwips(), 807);   // floor(0.2 * 4035)
    QCOMPARE(civilian->leftTwips(), 6504); // floor(0.8 * 8130)
    popUps(1);
    QVERIFY(control("gunman")->isVisible() && civilian->isHidden());
}

// Where the three pictures overlap, the mark is drawn over the figures and the civilian over
// the gunman: each picture on top changes what the player sees there, none beneath does.
void TestMainWindow::theMarkLiesOverTheFiguresAndTheCivilianOverTheGunman() {
    auto *gunman = control<Picture>("gunman");
    auto *civilian = control<Picture>("civilian");
    auto *shotMark = control<ShotMark>("shotMark");
    gunman->setGeometryTwips(1500, 1500, 345, 345);
    civilian->setGeometryTwips(1500, 1500, 345, 345);
    shotMark->moveTo(1500, 1500);
    const QRect area = shotMark->markRect().translated(shotMark->pos());
    auto seen = [&](bool gunmanShown, bool civilianShown, bool markShown) {
        gunman->setVisible(gunmanShown);
        civilian->setVisible(civilianShown);
        shotMark->setShown(markShown);
        return control("range")->grab(area).toImage();
    };
    const QImage gunmanSeen = seen(true, false, false), civilianSeen = seen(false, true, false);
    QVERIFY(gunmanSeen != civilianSeen);
    QCOMPARE(seen(true, true, false), civilianSeen);
    QVERIFY(seen(true, false, true) != gunmanSeen);
    QVERIFY(seen(false, true, true) != civilianSeen);
    QCOMPARE(seen(true, true, true), seen(false, true, true));
}

void TestMainWindow::aClickWhereAHiddenFigureLiesReachesTheRange() {
    // Third pop-up: the gunman is hidden at his place during the first two.
    QWidget *range = control("range");
    clickOn(range);
    QVERIFY(seams->messages.isEmpty()); // the range counts only after Start
    clickOn(control("startButton"));
    popUps(1);
    QWidget *gunman = control("gunman");
    QVERIFY(gunman->isHidden());
    const QPoint where = gunman->geometry().center();
    QWidget *target = range->childAt(where);
    QVERIFY(target == nullptr || target == control("civilian"));
    QTest::mouseClick(range, Qt::LeftButton, {}, where);
    QCOMPARE(seams->messages, QStringList{QStringLiteral("得点は 0てんです。")});
}

void TestMainWindow::theMenuStartsAndClearsLikeTheButtons() {
    control<QAction>("startAction")->trigger();
    QVERIFY(form->game().popUpTimer().isEnabled());
    popUps(1);
    QVERIFY(control("civilian")->isVisible());
    control<QAction>("clearAction")->trigger();
    QVERIFY(!form->game().popUpTimer().isEnabled());
    QCOMPARE(form->game().popUps(), 0);
    QVERIFY(control("civilian")->isHidden());
}

void TestMainWindow::theEndMenuItemEndsTheProgram() {
    QTimer::singleShot(0, control<QAction>("quitAction"), &QAction::trigger);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(seams->messages.isEmpty());
}

// Ctrl+N, F1 and Ctrl+Q take the paths of はじめ, ヘルプ and また会いましょう, and the menus show
// them beside the items.
void TestMainWindow::theDesktopsKeysStartOpenTheHelpAndQuit() {
    QCOMPARE(control<QAction>("startAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(control<QAction>("clearAction")->shortcut(), QKeySequence());
    QCOMPARE(control<QAction>("quitAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(control<QAction>("helpAction")->shortcut(), QKeySequence(Qt::Key_F1));
    folder->write(QStringLiteral("ガルトラン.txt"), "help");
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(form->game().popUpTimer().isEnabled());
    QTest::keyClick(form.get(), Qt::Key_F1);
    QVERIFY(openWindow<HelpWindow>());
    openWindow<HelpWindow>()->close();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTimer::singleShot(0, form.get(),
                       [this] { QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(seams->messages.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
