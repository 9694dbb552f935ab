#pragma once

#include "runtime/controls.h"
#include "runtime/integer.h"
#include "runtime/timer.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// The title screen: OK fires a shot, and two ticks later the main window takes over.
class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);

    rt::Timer *Timer1;
    rt::Image *Image1[2]; // the portrait: (0) as in the game, (1) its colour negative
    QLabel *Label1;       // the title
    QLabel *Label2;       // the version
    QFrame *Line1;
    QLabel *Label3;    // the credit line
    rt::Image *Image2; // the bullet hole
    QPushButton *Command1;

    rt::Integer ticks = 0;

    void Form_Load();
    void Command1_Click();
    void Timer1_Timer();
};
