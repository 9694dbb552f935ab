/*
 * Builds the title screen as a fixed-size, frameless window and carries it through to the game.
 * The constructor creates the pictures, labels, button and timer and ends by setting the waiting
 * state. A click on OK swaps the pictures and starts Timer1, whose handler counts in ticks and
 * shows a new Form1 before this window closes.
 */
#include "shell/form2.h"

#include "game/form1.h"
#include "runtime/fonts.h"
#include "runtime/sound.h"
#include "runtime/twips.h"
#include "shell/form4.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace rt;

Form2::Form2(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ガルトラン"));
    setWindowIcon(rt::windowIcon()); // a bare windowIcon() here would be QWidget's own
    setAutoFillBackground(true);
    QPalette green = palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    setPalette(green);
    setFixedSize(toPixels(6285), toPixels(2850));
    move(toPixels(2235), toPixels(2160));

    Timer1 = new rt::Timer(this, 1000);

    // Created lowest first: the negative lies over the portrait, the bullet hole over both.
    Image1[0] = new Image(this, picture(QStringLiteral("gunman.png")));
    Image1[0]->setGeometryTwips(180, 360, 1185, 1905);
    Image1[1] = new Image(this, picture(QStringLiteral("negative.png")));
    Image1[1]->setGeometryTwips(180, 360, 1185, 1905);
    Image2 = new Image(this, picture(QStringLiteral("bullethole.ico")));
    Image2->setGeometryTwips(900, 1260, 330, 330);

    Label1 =
        label(this, QStringLiteral("ガルトラン"), gameFont(24, true, true), 1680, 120, 4395, 555);
    Label2 = label(this, QStringLiteral("Ver 1.2"), gameFont(18, true, true), 3540, 810, 2235, 435);
    Line1 = new QFrame(this);
    Line1->setStyleSheet(QStringLiteral("background: black"));
    // From 1680 to 6210 makes 4530 twips of width; the height is one pixel.
    place(Line1, 1680, 1470, 6210 - 1680, TwipsPerPixel);
    Label3 = label(this, QStringLiteral("作・ガルトラン開発チーム"), gameFont(15.75), 1890, 1620,
                   4185, 345);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setFont(gameFont(15.75, true, true));
    QPalette grey = Command1->palette();
    grey.setColor(QPalette::Button, QColor(192, 192, 192));
    Command1->setPalette(grey);
    place(Command1, 3105, 2295, 1815, 375);
    Command1->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Timer1, &rt::Timer::timeout, this, &Form2::Timer1_Timer);

    // Comes last, because Form_Load uses the pictures and the timer created above.
    Form_Load();
}

void Form2::Form_Load() {
    Image2->hide();
    Timer1->setEnabled(false);
    ticks = 0;
    Image1[1]->hide();
}

void Form2::Command1_Click() {
    playSound(QStringLiteral("bakyun.wav"));
    Timer1->setEnabled(true);
    Image2->show();
    Image1[0]->hide();
    Image1[1]->show();
}

// The first tick finds ticks at 0 and only raises it to 1; the second finds 1 and opens the game.
void Form2::Timer1_Timer() {
    if (ticks == 1) {
        auto *form1 = new Form1;
        // With form1 as the context, the connection lasts as long as that window and does not
        // depend on this one.
        connect(form1, &Form1::helpRequested, form1, &Form4::Show);
        form1->show();
        Timer1->setEnabled(false);
        close();
    }
    // Still reached after close(), since WA_DeleteOnClose deletes the window later, from the event
    // loop.
    ticks = CInt(ticks + 1);
}
