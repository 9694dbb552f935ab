#pragma once

#include "runtime/controls.h"
#include "runtime/integer.h"
#include "runtime/timer.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QPushButton;

// The main window: the shooting range, the score and the high-score board.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    QPushButton *Command1; // Start
    QPushButton *Command2; // Clear
    QLabel *Label1;
    QLabel *Label2; // the current score
    QLabel *Label3[4];
    QLabel *Label4[4]; // board scores
    QLabel *Label5[4]; // board names
    rt::PictureBox *Picture1;
    rt::Timer *Timer1; // pop-up
    rt::Timer *Timer2; // reaction count
    rt::Image *Image4; // the mark of the shot
    rt::Image *Image3; // the civilian
    rt::Image *Image1; // the gunman

    QAction *mnust;
    QAction *mnucl;
    QAction *mnug;
    QAction *mnuend;
    QAction *mnusetumei;

    rt::Integer pops = 0;
    rt::Integer gunpop = 0;
    rt::Integer gunmaxy = 0, gunmaxx = 0;
    rt::Integer civmaxy = 0, civmaxx = 0;
    rt::Integer shot = 0;
    rt::Integer started = 0;
    // Where the mark goes, per surface: the gunman, the civilian, the empty range. Kept for
    // the window's life; the reset leaves them alone.
    rt::Integer m1x = 0, m1y = 0;
    rt::Integer m3x = 0, m3y = 0;
    rt::Integer mpx = 0, mpy = 0;

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void mnust_Click();
    void mnucl_Click();
    void mnuend_Click();
    void mnusetumei_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Image1_Click();
    void Image3_Click();
    void Picture1_Click();
    void Picture1_MouseMove(int button, int shift, float x, float y);
    void Image1_MouseMove(int button, int shift, float x, float y);
    void Image3_MouseMove(int button, int shift, float x, float y);
    void gameover();

signals:
    // The help menu was chosen; the program's shell shows the help window.
    void helpRequested();
};
