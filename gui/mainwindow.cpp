#include "gui/mainwindow.h"

#include "gui/fonts.h"
#include "gui/messagebox.h"
#include "gui/nameentrywindow.h"
#include "gui/scoreboard.h"
#include "gui/sound.h"
#include "gui/twips.h"
#include "logic/highscoretable.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {
constexpr int ClientWidth = 8925, ClientHeight = 5955;
const QColor Background(128, 64, 64);
// The mark of the shot, in twips.
constexpr int MarkSize = 345;

// Waits until the X server has taken everything sent to it so far. Building a message box keeps
// this thread busy for milliseconds, and the X server, woken on the same processor as often as
// not, would wait for it before it draws what was painted last.
void letTheWindowSystemCatchUp() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
} // namespace

MainWindow::MainWindow(HighScoreTable &table, RandomSource &random, QWidget *parent)
    : QMainWindow(parent), table_(table), round_(random), aim_(MarkSize, MarkSize) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ガルトラン"));
    setWindowIcon(gameIcon());

    auto *client = new QWidget(this);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, Background);
    client->setPalette(palette);
    setCentralWidget(client);

    startButton = new PushButton(QStringLiteral("はじめ"), client);
    startButton->setFont(gameFont(9));
    place(startButton, 90, 315, 645, 420);
    clearButton = new PushButton(QStringLiteral("クリア"), client);
    clearButton->setFont(gameFont(9));
    place(clearButton, 765, 315, 600, 420);

    const QFont scoreFont = gameFont(15.75, true);
    scoreCaption = label(client, QStringLiteral("得点"), scoreFont, 1440, 360, 825, 330);
    scoreLabel = label(client, QStringLiteral("Label2"), scoreFont, 2295, 360, 960, 330);
    board = new ScoreBoard(client);

    range = new Range(client);
    range->setGeometryTwips(90, 765, 8745, 5100);
    // The figures take the range's cursor: one cursor, so that the pointer crossing onto a
    // figure changes nothing on the screen.
    range->setCursor(crosshairCursor(devicePixelRatioF()));
    range->setFocusPolicy(Qt::StrongFocus);
    popUpTimer = new SteadyTimer(this);
    reactionTimer = new SteadyTimer(this);
    // Created lowest first: the mark lies over the civilian, the civilian over the gunman.
    gunman = new Picture(range, picture(QStringLiteral("gunman.png")));
    gunman->setGeometryTwips(2295, 1350, 570, 1035);
    civilian = new Picture(range, picture(QStringLiteral("civilian.png")));
    civilian->setGeometryTwips(3570, 1470, 585, 1035);
    shotMark = new ShotMark(range, picture(QStringLiteral("bullethole.png")), MarkSize, MarkSize);
    shotMark->setLeftTwips(5160);
    shotMark->setTopTwips(2520);

    setTabOrder(range, startButton);
    setTabOrder(startButton, clearButton);
    range->setFocus();

    gameMenu = menuBar()->addMenu(QStringLiteral("ゲーム(&G)"));
    startAction = gameMenu->addAction(QStringLiteral("はじめ(&S)"));
    clearAction = gameMenu->addAction(QStringLiteral("クリア(&C)"));
    gameMenu->addSeparator();
    quitAction = gameMenu->addAction(QStringLiteral("また会いましょう(&X)"));
    helpAction = menuBar()->addAction(QStringLiteral("ヘルプ(&H)"));

    connect(startButton, &QPushButton::clicked, this, &MainWindow::start);
    connect(startAction, &QAction::triggered, this, &MainWindow::start);
    connect(clearButton, &QPushButton::clicked, this, &MainWindow::reset);
    connect(clearAction, &QAction::triggered, this, &MainWindow::reset);
    connect(quitAction, &QAction::triggered, this, &MainWindow::quit);
    connect(helpAction, &QAction::triggered, this, &MainWindow::helpRequested);
    connect(popUpTimer, &SteadyTimer::timeout, this, &MainWindow::popUp);
    connect(reactionTimer, &SteadyTimer::timeout, this, &MainWindow::reactionTick);
    connect(gunman, &Picture::clicked, this, &MainWindow::shootGunman);
    connect(civilian, &Picture::clicked, this, &MainWindow::shootCivilian);
    connect(range, &Range::clicked, this, &MainWindow::shootRange);
    connect(range, &Range::mouseMoved, this, &MainWindow::aimOverRange);
    connect(gunman, &Picture::mouseMoved, this, &MainWindow::aimOverGunman);
    connect(civilian, &Picture::mouseMoved, this, &MainWindow::aimOverCivilian);
    connect(&table_, &HighScoreTable::changed, board, [this] { board->showTable(table_); });

    // The frame stays sizable; the controls keep their places whatever its size, and it never
    // shrinks below the range and the board.
    client->setMinimumSize(toPixels(ClientWidth), toPixels(ClientHeight));
    resize(toPixels(ClientWidth), toPixels(ClientHeight) + menuBar()->sizeHint().height());
    move(toPixels(1125), toPixels(1785));
    reset();
}

void MainWindow::reset() {
    popUpTimer->setEnabled(false);
    reactionTimer->setEnabled(false);
    gunman->hide();
    civilian->hide();
    shotMark->setShown(false);
    popUpTimer->setInterval(Round::PopUpIntervalMs);
    reactionTimer->setInterval(Round::TickIntervalMs);
    round_.clearCount();
    scoreLabel->setText(scoreText(round_.points()));
    round_.deal(range->innerSizeTwips(), gunman->sizeTwips(), civilian->sizeTwips());
    gunman->setTopTwips(round_.gunmanPlace().y());
    gunman->setLeftTwips(round_.gunmanPlace().x());
    // The board shows what was read, an empty table for a damaged file, before the message.
    const QString failure = table_.load();
    if (!failure.isEmpty())
        tell(failure);
}

void MainWindow::start() {
    if (round_.canStart()) {
        popUpTimer->setEnabled(true);
        round_.start();
    }
}

void MainWindow::quit() {
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    quit();
}

void MainWindow::popUp() {
    popUpTimer->setEnabled(false);
    round_.countPopUp();
    gunman->hide();
    civilian->hide();
    const QPoint place = round_.placeCivilian();
    civilian->setTopTwips(place.y());
    civilian->setLeftTwips(place.x());
    playSound(PopUpSound);
    if (round_.isGunmansTurn()) {
        gunman->show();
        civilian->hide();
        reactionTimer->setEnabled(true);
    } else {
        gunman->hide();
        civilian->show();
    }
    popUpTimer->setEnabled(true);
}

void MainWindow::reactionTick() {
    reactionTimer->setEnabled(false);
    if (round_.tick()) {
        endGame();
        round_.closeCount();
    } else {
        reactionTimer->setEnabled(true);
    }
}

void MainWindow::shootGunman() {
    if (round_.canShoot()) {
        shotMark->setShown(true);
        round_.shootGunman();
        playSound(ShotSound);
        endGame();
    }
}

void MainWindow::shootCivilian() {
    if (round_.canShoot()) {
        shotMark->setShown(true);
        round_.shootCivilian();
        playSound(ShotSound);
        endGame();
    }
}

void MainWindow::shootRange() {
    if (round_.canShootRange()) {
        shotMark->setShown(true);
        round_.shootRange();
        playSound(ShotSound);
        endGame();
    }
}

// The hidden mark follows the pointer so that a shot shows where it was aimed; once shown it
// stays put.
void MainWindow::aimOverRange(float x, float y) {
    if (shotMark->isShown())
        return;
    const Aim::Place place = aim_.overRange(x, y);
    shotMark->setTopTwips(place.top);
    shotMark->setLeftTwips(place.left);
}

void MainWindow::aimOverGunman(float x, float y) {
    if (shotMark->isShown())
        return;
    const Aim::Place place = aim_.overGunman(x, y, gunman->leftTwips(), gunman->topTwips());
    shotMark->setTopTwips(place.top);
    shotMark->setLeftTwips(place.left);
}

void MainWindow::aimOverCivilian(float x, float y) {
    if (shotMark->isShown())
        return;
    const Aim::Place place = aim_.overCivilian(x, y, civilian->leftTwips(), civilian->topTwips());
    shotMark->setLeftTwips(place.left);
    shotMark->setTopTwips(place.top);
}

void MainWindow::endGame() {
    popUpTimer->setEnabled(false);
    reactionTimer->setEnabled(false);
    const Integer points = round_.settle();
    scoreLabel->setText(scoreText(points));
    // The score and the mark go to the screen now: the box takes a while to come up, and the
    // player should not wait for it to see the shot.
    centralWidget()->repaint(
        QRegion(scoreLabel->geometry()) +
        shotMark->markRect().translated(shotMark->mapTo(centralWidget(), QPoint())));
    letTheWindowSystemCatchUp();
    tell(QStringLiteral("得点は") + scoreText(points) + QStringLiteral("てんです。"));
    round_.stop();
    offerToTable();
}

// A score that beats the fourth place is announced at its place on the board and asks for a
// name.
void MainWindow::offerToTable() {
    const Integer points = round_.points();
    if (!table_.enters(points))
        return;
    // The place is searched on the board, as the player sees it.
    const Integer slot = placeAmong(points, board->shownPoints());
    tell(QStringLiteral("第") + scoreText(toInteger(slot + 1)) +
         QStringLiteral("位です。名前を入力して下さい。"));
    NameEntryWindow::offer(table_, points);
}
