#include "gui/titlescreen.h"

#include "gui/accessibility.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "gui/mainwindow.h"
#include "gui/twips.h"
#include "logic/steadytimer.h"
#include "sound/sound.h"
#include "sound/sounds.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {
// The title's few texts, in each of its languages, are all in the game's face, which the game's
// package brings: with no other font merged in, Qt looks up one face a size at start-up, not
// one for each script the texts hold with a search of all the system's fonts for its stand-ins.
QFont titleFont(qreal points, bool bold = false, bool italic = false) {
    QFont font = gameFont(points, bold, italic);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
} // namespace

TitleScreen::TitleScreen(HighScoreTable &table, RandomSource &random, Sounds &sounds,
                         QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), table_(table), random_(random),
      sounds_(sounds) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not end the program as it closes; this one is the program's only
    // window until the hand-over.
    setAttribute(Qt::WA_QuitOnClose);
    setWindowTitle(tr("ガルトラン"));
    setAccessibleRole(this, QAccessible::Window);
    // The caption is the main window's too: by ear, the screen says what it is.
    setAccessibleName(tr("ガルトラン タイトル画面"));
    // Its icon, which a frameless tool window shows nowhere, once the first frame is out: each
    // of its sizes is read as it is set.
    afterFirstPaint(this, [this] { setWindowIcon(gameIcon()); });
    setAutoFillBackground(true);
    setPalette(fixedColours(palette(), QColor(0, 255, 0)));
    setFixedSize(toPixels(6285), toPixels(2850));
    move(toPixels(2235), toPixels(2160));

    handOverTimer_ = new SteadyTimer(this, 1000);
    handOverTimer_->setObjectName(QStringLiteral("handOverTimer"));

    // Created lowest first: the negative lies over the portrait, the bullet hole over both.
    portrait_ = new Picture(this, QStringLiteral("gunman.png"));
    setAccessibleRole(portrait_, QAccessible::Graphic);
    portrait_->setAccessibleName(tr("ガンマン"));
    portrait_->setObjectName(QStringLiteral("portrait"));
    portrait_->setGeometryTwips(180, 360, 1185, 1905);
    negative_ = new Picture(this, QStringLiteral("negative.png"));
    setAccessibleRole(negative_, QAccessible::Graphic);
    negative_->setAccessibleName(tr("撃たれたガンマン"));
    negative_->setObjectName(QStringLiteral("negative"));
    negative_->setGeometryTwips(180, 360, 1185, 1905);
    bulletHole_ = new Picture(this, QStringLiteral("bullethole.png"));
    setAccessibleRole(bulletHole_, QAccessible::Graphic);
    bulletHole_->setAccessibleName(tr("弾痕"));
    bulletHole_->setObjectName(QStringLiteral("bulletHole"));
    bulletHole_->setGeometryTwips(900, 1260, 330, 330);

    label(this, tr("ガルトラン"), titleFont(24, true, true), 1680, 120, 4395, 555)
        ->setObjectName(QStringLiteral("title"));
    label(this, QStringLiteral("Ver 1.2"), titleFont(18, true, true), 3540, 810, 2235, 435)
        ->setObjectName(QStringLiteral("version"));
    auto *rule = new QFrame(this);
    setAccessibleRole(rule, QAccessible::Separator);
    rule->setObjectName(QStringLiteral("rule"));
    rule->setAutoFillBackground(true);
    QPalette black = rule->palette();
    black.setColor(QPalette::Window, Qt::black);
    rule->setPalette(black);
    place(rule, 1680, 1470, 6210 - 1680, TwipsPerPixel);
    label(this, tr("作・ガルトラン開発チーム"), titleFont(15.75), 1890, 1620, 4185, 345)
        ->setObjectName(QStringLiteral("credit"));

    auto *okButton = new PushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setFont(titleFont(15.75, true, true));
    QPalette grey = okButton->palette();
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    grey.setColor(QPalette::ButtonText, Qt::black);
    okButton->setPalette(grey);
    place(okButton, 3105, 2295, 1815, 375);
    okButton->setFocus();

    connect(okButton, &QPushButton::clicked, this, &TitleScreen::shoot);
    connect(handOverTimer_, &SteadyTimer::timeout, this, &TitleScreen::handOverTick);

    // The title as it opens: the normal portrait, no hole, the timer waiting for OK.
    bulletHole_->hide();
    handOverTimer_->setEnabled(false);
    ticks_ = 0;
    negative_->hide();
}

// A tool window is not given the keyboard as it maps by every window manager (mutter and KWin
// leave it unfocused); the title asks for it, so that Return presses OK at once.
void TitleScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    activateWindow();
}

// Runs at each click of OK. A further click plays the sound again but leaves ticks_ as it is, so
// the count towards the hand-over goes on.
void TitleScreen::shoot() {
    sounds_.play(ShotSound);
    handOverTimer_->setEnabled(true);
    bulletHole_->show();
    portrait_->hide();
    negative_->show();
}

// The first tick, a second after OK, only counts; the second opens the main window.
void TitleScreen::handOverTick() {
    // ticks_ is tested before it is raised: 0 at the first tick, 1 at the second. The main window
    // is shown before this one closes, since closing the last window would end the program.
    if (ticks_ == 1) {
        (new MainWindow(table_, random_, sounds_))->show();
        handOverTimer_->setEnabled(false);
        close();
    }
    // Still valid after close(), because Qt defers the deletion to the event loop. The count moves
    // on to 2, so a later call opens no second main window.
    ticks_ = toInteger(ticks_ + 1);
}
