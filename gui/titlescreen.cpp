#include "gui/titlescreen.h"

#include "gui/fonts.h"
#include "gui/helpwindow.h"
#include "gui/mainwindow.h"
#include "gui/sound.h"
#include "gui/twips.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

TitleScreen::TitleScreen(HighScoreTable &table, RandomSource &random, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), table_(table), random_(random) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not end the program as it closes; this one is the program's only
    // window until the hand-over.
    setAttribute(Qt::WA_QuitOnClose);
    setWindowTitle(QStringLiteral("ガルトラン"));
    setWindowIcon(gameIcon());
    setAutoFillBackground(true);
    QPalette green = palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    setPalette(green);
    setFixedSize(toPixels(6285), toPixels(2850));
    move(toPixels(2235), toPixels(2160));

    handOverTimer = new SteadyTimer(this, 1000);

    // Created lowest first: the negative lies over the portrait, the bullet hole over both.
    portrait = new Picture(this, picture(QStringLiteral("gunman.png")));
    portrait->setGeometryTwips(180, 360, 1185, 1905);
    negative = new Picture(this, picture(QStringLiteral("negative.png")));
    negative->setGeometryTwips(180, 360, 1185, 1905);
    bulletHole = new Picture(this, picture(QStringLiteral("bullethole.png")));
    bulletHole->setGeometryTwips(900, 1260, 330, 330);

    title =
        label(this, QStringLiteral("ガルトラン"), gameFont(24, true, true), 1680, 120, 4395, 555);
    version =
        label(this, QStringLiteral("Ver 1.2"), gameFont(18, true, true), 3540, 810, 2235, 435);
    rule = new QFrame(this);
    rule->setAutoFillBackground(true);
    QPalette black = rule->palette();
    black.setColor(QPalette::Window, Qt::black);
    rule->setPalette(black);
    place(rule, 1680, 1470, 6210 - 1680, TwipsPerPixel);
    credit = label(this, QStringLiteral("作・ガルトラン開発チーム"), gameFont(15.75), 1890, 1620,
                   4185, 345);

    okButton = new PushButton(QStringLiteral("OK"), this);
    okButton->setFont(gameFont(15.75, true, true));
    QPalette grey = okButton->palette();
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    okButton->setPalette(grey);
    place(okButton, 3105, 2295, 1815, 375);
    okButton->setFocus();

    connect(okButton, &QPushButton::clicked, this, &TitleScreen::shoot);
    connect(handOverTimer, &SteadyTimer::timeout, this, &TitleScreen::handOverTick);

    // The title as it opens: the normal portrait, no hole, the timer waiting for OK.
    bulletHole->hide();
    handOverTimer->setEnabled(false);
    ticks_ = 0;
    negative->hide();
}

void TitleScreen::shoot() {
    playSound(ShotSound);
    handOverTimer->setEnabled(true);
    bulletHole->show();
    portrait->hide();
    negative->show();
}

// The first tick, a second after OK, only counts; the second opens the main window.
void TitleScreen::handOverTick() {
    if (ticks_ == 1) {
        auto *mainWindow = new MainWindow(table_, random_);
        connect(mainWindow, &MainWindow::helpRequested, mainWindow, &HelpWindow::showHelp);
        mainWindow->show();
        handOverTimer->setEnabled(false);
        close();
    }
    ticks_ = toInteger(ticks_ + 1);
}
