/*
 * Builds the shooting game's window and runs its rounds. The start command enables Timer1, whose
 * ticks show a civilian until the pop-up count in pops reaches gunpop; then the gunman appears and
 * Timer2 starts adding to the penalty held in the shared score. A click on a figure or on the
 * range, or a full penalty, ends the round through gameover, which turns the penalty into points
 * and hands the board to the high-score check. The flags shot and started decide which clicks
 * count, and Form_Load must run before another round can start.
 */
#include "game/form1.h"

#include "runtime/fonts.h"
#include "runtime/msgbox.h"
#include "runtime/random.h"
#include "runtime/sound.h"
#include "runtime/twips.h"
#include "scores/gamestate.h"
#include "scores/table.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

using namespace rt;
using scores::score;

namespace {
// Both sizes are in twips and cover the client area alone; the menu bar's height is added when the
// window is resized.
constexpr int ClientWidth = 8925, ClientHeight = 5955;
const QColor Background(128, 64, 64);

} // namespace

Form1::Form1(QWidget *parent) : QMainWindow(parent) {
    // Closing the window deletes it, so it has to be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ガルトラン"));
    setWindowIcon(rt::windowIcon()); // a bare windowIcon() here would be QWidget's own

    auto *client = new QWidget(this);
    // A child widget paints its palette's window colour only with this set.
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, Background);
    client->setPalette(palette);
    setCentralWidget(client);

    Command1 = new QPushButton(QStringLiteral("はじめ"), client);
    Command1->setFont(gameFont(9));
    place(Command1, 90, 315, 645, 420);
    Command2 = new QPushButton(QStringLiteral("クリア"), client);
    Command2->setFont(gameFont(9));
    place(Command2, 765, 315, 600, 420);

    const QFont scoreFont = gameFont(15.75, true);
    Label1 = label(client, QStringLiteral("得点"), scoreFont, 1440, 360, 825, 330);
    Label2 = label(client, QStringLiteral("Label2"), scoreFont, 2295, 360, 960, 330);

    // Places 1 and 3 on the upper line, 2 and 4 on the lower.
    const QFont boardFont = gameFont(12, true);
    const QString headings[4] = {QStringLiteral("一位"), QStringLiteral("二位"),
                                 QStringLiteral("三位"), QStringLiteral("四位")};
    const int column[4] = {0, 0, 2835, 2835};
    const int line[4] = {90, 450, 90, 450};
    for (int i = 0; i < 4; ++i) {
        Label3[i] = label(client, headings[i], boardFont, 3330 + column[i], line[i], 555, 240);
        Label4[i] = label<FitLabel>(client, QStringLiteral("000"), boardFont, 3915 + column[i],
                                    line[i], 420, 240);
        Label5[i] = label(client, QStringLiteral("LABEL5"), boardFont, 4365 + column[i], line[i],
                          1680, 240);
    }

    Picture1 = new PictureBox(client);
    Picture1->setGeometryTwips(90, 765, 8745, 5100);
    Picture1->setCursor(crosshairCursor());
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Timer1 = new rt::Timer(this);
    Timer2 = new rt::Timer(this);
    // Created lowest first: the mark lies over the civilian, the civilian over the gunman.
    Image1 = new Image(Picture1, picture(QStringLiteral("gunman.png")));
    Image1->setGeometryTwips(2295, 1350, 570, 1035);
    Image3 = new Image(Picture1, picture(QStringLiteral("civilian.png")));
    Image3->setGeometryTwips(3570, 1470, 585, 1035);
    Image4 = new Image(Picture1, picture(QStringLiteral("bullethole.ico")));
    Image4->setGeometryTwips(5160, 2520, 345, 345);
    for (Image *image : {Image1, Image3, Image4})
        image->setCursor(crosshairCursor());

    setTabOrder(Picture1, Command1);
    setTabOrder(Command1, Command2);
    Picture1->setFocus();

    QMenu *mnugame = menuBar()->addMenu(QStringLiteral("ゲーム(&G)"));
    mnust = mnugame->addAction(QStringLiteral("はじめ(&S)"));
    mnucl = mnugame->addAction(QStringLiteral("クリア(&C)"));
    mnug = mnugame->addSeparator();
    mnuend = mnugame->addAction(QStringLiteral("また会いましょう(&X)"));
    mnusetumei = menuBar()->addAction(QStringLiteral("ヘルプ(&H)"));

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(mnust, &QAction::triggered, this, &Form1::mnust_Click);
    connect(mnucl, &QAction::triggered, this, &Form1::mnucl_Click);
    connect(mnuend, &QAction::triggered, this, &Form1::mnuend_Click);
    connect(mnusetumei, &QAction::triggered, this, &Form1::mnusetumei_Click);
    connect(Timer1, &rt::Timer::timeout, this, &Form1::Timer1_Timer);
    connect(Timer2, &rt::Timer::timeout, this, &Form1::Timer2_Timer);
    connect(Image1, &Image::Click, this, &Form1::Image1_Click);
    connect(Image3, &Image::Click, this, &Form1::Image3_Click);
    connect(Picture1, &PictureBox::Click, this, &Form1::Picture1_Click);
    connect(Picture1, &PictureBox::MouseMove, this, &Form1::Picture1_MouseMove);
    connect(Image1, &Image::MouseMove, this, &Form1::Image1_MouseMove);
    connect(Image3, &Image::MouseMove, this, &Form1::Image3_MouseMove);

    // The frame stays sizable; the controls keep their places whatever its size.
    resize(toPixels(ClientWidth), toPixels(ClientHeight) + menuBar()->sizeHint().height());
    move(toPixels(1125), toPixels(1785));
    // Comes last because it reads the sizes of the range and the figures and writes to the labels,
    // all of which must exist by then.
    Form_Load();
}

// Serves both as the set-up at construction and as the clear command, so it has to stop a running
// round as well as prepare a new one.
void Form1::Form_Load() {
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    Image1->hide();
    Image3->hide();
    Image4->hide();
    // The penalty fills in 50 ticks of 50 ms, 2.5 seconds, so a round with the gunman showing ends
    // before the next pop-up is due at 3.2 seconds. Changing either interval can break that.
    Timer1->setInterval(3200);
    Timer2->setInterval(50);
    pops = 0;
    score = 0;
    Label2->setText(Str(score));
    // The limits are the range's size less the figure's, so a top or left drawn below them keeps
    // the whole figure inside.
    gunmaxy = CInt(Picture1->ScaleHeight() - Image1->Height());
    gunmaxx = CInt(Picture1->ScaleWidth() - Image1->Width());
    civmaxy = CInt(Picture1->ScaleHeight() - Image3->Height());
    civmaxx = CInt(Picture1->ScaleWidth() - Image3->Width());
    shot = 0;
    started = 0;
    Randomize();
    // With the 1 added below, this gives a pop-up from 1 to 10: a draw of 0.57 gives 5, then 6.
    gunpop = CInt(Int(Rnd() * 10));
    Image1->setTop(CInt(Int(Rnd() * gunmaxy)));
    Image1->setLeft(CInt(Int(Rnd() * gunmaxx)));
    gunpop = CInt(gunpop + 1);
    scores::loadtable(scores::Board(Label4, Label5));
}

void Form1::Command1_Click() {
    // A finished round leaves shot at 1, so starting does nothing until Form_Load clears it.
    if (shot == 0) {
        Timer1->setEnabled(true);
        started = 1;
    }
}

void Form1::Command2_Click() {
    Form_Load();
}
void Form1::mnust_Click() {
    Command1_Click();
}
void Form1::mnucl_Click() {
    Form_Load();
}
void Form1::mnuend_Click() {
    QCoreApplication::exit(0);
}
void Form1::mnusetumei_Click() {
    emit helpRequested();
}

// The timer is off while the handler works and is enabled again at its end, so the next wait
// starts from there. The civilian gets a new place at each pop-up, while the gunman keeps the one
// drawn in Form_Load.
void Form1::Timer1_Timer() {
    Timer1->setEnabled(false);
    pops = CInt(pops + 1);
    Image1->hide();
    Image3->hide();
    Randomize();
    Image3->setTop(CInt(Int(Rnd() * civmaxy)));
    Image3->setLeft(CInt(Int(Rnd() * civmaxx)));
    playSound(QStringLiteral("po.wav"));
    if (pops == gunpop) {
        Image1->show();
        Image3->hide();
        Timer2->setEnabled(true);
    } else {
        Image1->hide();
        Image3->show();
    }
    Timer1->setEnabled(true);
}

void Form1::Timer2_Timer() {
    Timer2->setEnabled(false);
    score = CInt(score + 2);
    // The equality test relies on the penalty starting at 0 and growing by 2, which lands on 100
    // exactly at the 50th tick.
    if (score == 100) {
        gameover();
        shot = 1;
    } else {
        Timer2->setEnabled(true);
    }
}

// Needs no test of started, since the gunman stays hidden until a round's timer has shown him. The
// penalty gathered so far is kept and decides the points.
void Form1::Image1_Click() {
    if (shot == 0) {
        Image4->show();
        shot = 1;
        playSound(QStringLiteral("bakyun.wav"));
        gameover();
    }
}

void Form1::Image3_Click() {
    if (shot == 0) {
        Image4->show();
        shot = 1;
        // A full penalty, which gameover turns into zero points.
        score = 100;
        playSound(QStringLiteral("bakyun.wav"));
        gameover();
    }
}

void Form1::Picture1_Click() {
    // The range can be clicked at any time, so started keeps clicks before the start from
    // counting. During a round a miss costs everything, even before the first pop-up.
    if (shot == 0 && started == 1) {
        Image4->show();
        score = 100;
        shot = 1;
        playSound(QStringLiteral("bakyun.wav"));
        gameover();
    }
}

// The hidden mark follows the pointer so that a shot shows where it was aimed; once shown it
// stays put. Over the range it takes the place stored at the previous movement there.
void Form1::Picture1_MouseMove(int, int, float x, float y) {
    if (!Image4->isHidden())
        return;
    Image4->setTop(mpy);
    Image4->setLeft(mpx);
    mpx = CInt(x - Image4->Width() / 2.0);
    mpy = CInt(y - Image4->Height() / 2.0);
}

void Form1::Image1_MouseMove(int, int, float x, float y) {
    if (!Image4->isHidden())
        return;
    // The pointer's position is relative to the figure, so the figure's own place is added to get
    // range coordinates, and half the mark's size is taken off to centre it. With Left 3000, x 200
    // and a mark 345 wide, the left edge is 3027.5 before rounding.
    m1x = CInt(x + Image1->Left() - Image4->Width() / 2.0);
    m1y = CInt(y + Image1->Top() - Image4->Height() / 2.0);
    Image4->setTop(m1y);
    Image4->setLeft(m1x);
}

void Form1::Image3_MouseMove(int, int, float x, float y) {
    if (!Image4->isHidden())
        return;
    m3x = CInt(x + Image3->Left() - Image4->Width() / 2.0);
    m3y = CInt(y + Image3->Top() - Image4->Height() / 2.0);
    Image4->setLeft(m3x);
    Image4->setTop(m3y);
}

// Turns the penalty into points. A gunman hit after 12 ticks has a penalty of 24, giving 76, or 75
// if he came at the sixth pop-up or later.
void Form1::gameover() {
    // Both timers stop before the message appears, so no pop-up or penalty tick comes while it is
    // up.
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    score = CInt(100 - score);
    if (gunpop > 5)
        score = CInt(score - 1);
    // A full penalty with a late gunman would otherwise give -1.
    if (score < 0)
        score = 0;
    Label2->setText(Str(score));
    MsgBox(QStringLiteral("得点は") + Str(score) + QStringLiteral("てんです。"));
    started = 0;
    // The points are not passed along; they stay in the shared score, which must not be reset
    // before this call.
    scores::checkentry(scores::Board(Label4, Label5));
}
