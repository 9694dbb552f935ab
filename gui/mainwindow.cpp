#include "gui/mainwindow.h"

#include "gui/accessibility.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/helpwindow.h"
#include "gui/messagebox.h"
#include "gui/nameentrywindow.h"
#include "gui/scoreboard.h"
#include "gui/twips.h"
#include "logic/highscoretable.h"
#include "sound/sound.h"
#include "sound/sounds.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <utility>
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

template <class Widget> Widget *named(Widget *widget, const char *name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

MainWindow::MainWindow(HighScoreTable &table, RandomSource &random, Sounds &sounds, QWidget *parent)
    : QMainWindow(parent), table_(table), sounds_(sounds) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("ガルトラン"));
    setWindowIcon(gameIcon());

    auto *client = new QWidget(this);
    client->setAutoFillBackground(true);
    client->setPalette(fixedColours(client->palette(), Background));
    setCentralWidget(client);

    auto *startButton = named(new PushButton(tr("はじめ"), client), "startButton");
    startButton->setFont(gameFont(9));
    place(startButton, 90, 315, 645, 420);
    auto *clearButton = named(new PushButton(tr("クリア"), client), "clearButton");
    clearButton->setFont(gameFont(9));
    place(clearButton, 765, 315, 600, 420);

    const QFont scoreFont = gameFont(15.75, true);
    named(label(client, tr("得点"), scoreFont, 1440, 360, 825, 330), "scoreCaption");
    scoreLabel_ = named(label(client, QStringLiteral("Label2"), scoreFont, 2295, 360, 960, 330),
                        "scoreLabel");
    board_ = named(new ScoreBoard(client, table_), "board");
    announcer_ = new Announcer(client);

    range_ = named(new Range(client), "range");
    range_->setAccessibleName(tr("射撃場"));
    range_->setGeometryTwips(90, 765, 8745, 5100);
    // The figures take the range's cursor: one cursor, so that the pointer crossing onto a
    // figure changes nothing on the screen.
    range_->setCursor(crosshairCursor(devicePixelRatioF()));
    range_->setFocusPolicy(Qt::StrongFocus);
    // Created lowest first: the mark lies over the civilian, the civilian over the gunman. The
    // figures wait hidden for the game to show them.
    gunman_ = named(new Picture(range_, QStringLiteral("gunman.png")), "gunman");
    gunman_->setGeometryTwips(2295, 1350, 570, 1035);
    gunman_->hide();
    setAccessibleRole(gunman_, QAccessible::Graphic);
    gunman_->setAccessibleName(tr("ガンマン"));
    civilian_ = named(new Picture(range_, QStringLiteral("civilian.png")), "civilian");
    civilian_->setGeometryTwips(3570, 1470, 585, 1035);
    civilian_->hide();
    setAccessibleRole(civilian_, QAccessible::Graphic);
    civilian_->setAccessibleName(tr("市民"));
    shotMark_ =
        named(new ShotMark(range_, ::picture(QStringLiteral("bullethole.png")), MarkSize, MarkSize),
              "shotMark");
    setAccessibleRole(shotMark_, QAccessible::Graphic);
    shotMark_->setAccessibleName(tr("弾痕"));
    setAccessiblySeen(shotMark_, false);
    shotMark_->setLeftTwips(5160);
    shotMark_->setTopTwips(2520);

    setTabOrder(range_, startButton);
    setTabOrder(startButton, clearButton);
    range_->setFocus();

    QMenu *gameMenu = menuBar()->addMenu(tr("ゲーム(&G)"));
    QAction *startAction = gameMenu->addAction(tr("はじめ(&S)"));
    QAction *clearAction = gameMenu->addAction(tr("クリア(&C)"));
    gameMenu->addSeparator();
    QAction *quitAction = gameMenu->addAction(tr("また会いましょう(&X)"));
    QAction *helpAction = menuBar()->addAction(tr("ヘルプ(&H)"));
    // The desktop's own keys beside the menu letters. Ctrl+Q is named outright: a desktop with
    // Windows' key scheme has no standard key to quit.
    startAction->setShortcut(QKeySequence::New);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    helpAction->setShortcut(QKeySequence::HelpContents);
    for (auto [action, name] : {std::pair{startAction, "startAction"},
                                {clearAction, "clearAction"},
                                {quitAction, "quitAction"},
                                {helpAction, "helpAction"}})
        action->setObjectName(QLatin1String(name));

    const Field field{range_->innerSizeTwips(), gunman_->sizeTwips(), civilian_->sizeTwips(),
                      QSize(MarkSize, MarkSize)};
    game_ = new Game(field, random, table, this);

    connect(startButton, &QPushButton::clicked, game_, &Game::start);
    connect(startAction, &QAction::triggered, game_, &Game::start);
    connect(clearButton, &QPushButton::clicked, game_, &Game::reset);
    connect(clearAction, &QAction::triggered, game_, &Game::reset);
    connect(quitAction, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
    connect(helpAction, &QAction::triggered, this, &MainWindow::showHelp);

    const std::pair<TwipsControl *, Target> surfaces[] = {
        {gunman_, Target::Gunman}, {civilian_, Target::Civilian}, {range_, Target::Range}};
    for (const auto &surface : surfaces) {
        TwipsControl *control = surface.first;
        const Target target = surface.second;
        connect(control, &TwipsControl::clicked, game_, [this, target] { game_->shoot(target); });
        connect(control, &TwipsControl::mouseMoved, game_,
                [this, target](float x, float y) { game_->aim(target, x, y); });
    }

    connect(game_, &Game::figureMoved, this, [this](Game::Figure figure, QPoint place) {
        picture(figure)->setTopTwips(place.y());
        picture(figure)->setLeftTwips(place.x());
    });
    connect(game_, &Game::figureShown, this, [this](Game::Figure figure, bool shown) {
        picture(figure)->setVisible(shown);
        // A screen reader says who came up, wherever the focus is.
        if (shown)
            announcer_->announce(picture(figure)->accessibleName());
    });
    connect(game_, &Game::markMoved, shotMark_,
            [this](QPoint place) { shotMark_->moveTo(place.x(), place.y()); });
    connect(game_, &Game::markShown, shotMark_, [this](bool shown) {
        shotMark_->setShown(shown);
        setAccessiblySeen(shotMark_, shown);
    });
    connect(game_, &Game::soundDue, this, &MainWindow::playSound);
    connect(game_, &Game::scoreShown, scoreLabel_,
            [this](Integer points) { scoreLabel_->setText(scoreText(points)); });
    connect(game_, &Game::scoreToTell, this, &MainWindow::tellScore);
    connect(game_, &Game::placeEarned, this, &MainWindow::askForName);
    connect(game_, &Game::tableUnreadable, this, [](const QString &message) { tell(message); });
    // A score is told only in a game: the box is readied as the first game starts, before its
    // first score can be, once the window has shown the start.
    connect(game_, &Game::stateChanged, this, [prepared = false](Game::State state) mutable {
        if (state == Game::State::Running && !std::exchange(prepared, true))
            QTimer::singleShot(0, prepareMessageBoxes);
    });

    // The frame stays sizable; the controls keep their places whatever its size, and it never
    // shrinks below the range and the board.
    client->setMinimumSize(toPixels(ClientWidth), toPixels(ClientHeight));
    resize(toPixels(ClientWidth), toPixels(ClientHeight) + menuBar()->sizeHint().height());
    // At a fractional scale Qt asks the window manager to size the window in steps of whole
    // device pixels per logical one; counted from the smallest size, the window opens at it.
    setBaseSize(minimumSizeHint());
    move(toPixels(1125), toPixels(1785));
    game_->reset();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    QCoreApplication::exit(0);
}

Picture *MainWindow::picture(Game::Figure figure) const {
    return figure == Game::Figure::Gunman ? gunman_ : civilian_;
}

void MainWindow::playSound(Game::Sound sound) {
    sounds_.play(sound == Game::Sound::Shot ? ShotSound : PopUpSound);
}

void MainWindow::tellScore(Integer points) {
    // The score and the mark go to the screen now: the box takes a while to come up, and the
    // player should not wait for it to see the shot.
    centralWidget()->repaint(
        QRegion(scoreLabel_->geometry()) +
        shotMark_->markRect().translated(shotMark_->mapTo(centralWidget(), QPoint())));
    letTheWindowSystemCatchUp();
    //: %1 is the score with a leading space from zero up, as on the board (" 96"); the
    //: plural forms follow it.
    tell(tr("得点は%1てんです。", nullptr, points).arg(scoreText(points)));
}

// A score that beats the fourth place is announced at its place and asks for a name.
void MainWindow::askForName(Integer points, Integer slot) {
    //: %1 is the place on the board, 1 to 4, with a leading space (" 2").
    tell(tr("第%1位です。名前を入力して下さい。").arg(scoreText(toInteger(slot + 1))));
    if (!nameEntry_) {
        nameEntry_ = new NameEntryWindow(table_);
        openOver(nameEntry_, this);
        connect(nameEntry_, &NameEntryWindow::filed, this, [this](int slot) {
            filedSlot_ = slot;
            if (isActiveWindow())
                QTimer::singleShot(0, this, &MainWindow::tellNewPlace);
        });
    }
    nameEntry_->offer(points);
}

// The new place, then the board place by place, once the player is back in this window and its
// focus is told: told before, it would be cut short as the screen reader turns to them.
void MainWindow::tellNewPlace() {
    if (filedSlot_ < 0)
        return;
    const QString place = board_->placeText(filedSlot_);
    filedSlot_ = -1;
    announcer_->announce(
        tr("%1。%2", "the new place, then the whole board").arg(place, board_->readOut()));
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // The focus comes back after the activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &MainWindow::tellNewPlace);
}

void MainWindow::showHelp() {
    if (!help_) {
        help_ = HelpWindow::openHelp();
        if (help_)
            openOver(help_, this);
    }
    if (help_)
        help_->comeForward();
}
