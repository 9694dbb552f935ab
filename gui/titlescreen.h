#pragma once

#include "gui/controls.h"
#include "logic/integer.h"
#include "logic/steadytimer.h"

#include <QWidget>

class HighScoreTable;
class QFrame;
class QLabel;
class QPushButton;
class RandomSource;

// The title screen: OK fires a shot, and two ticks later the main window takes over, handed
// the high-score table and the random source.
class TitleScreen : public QWidget {
    Q_OBJECT
public:
    TitleScreen(HighScoreTable &table, RandomSource &random, QWidget *parent = nullptr);

    SteadyTimer *handOverTimer;
    Picture *portrait; // as in the game
    Picture *negative; // its colour negative
    QLabel *title;
    QLabel *version;
    QFrame *rule;
    QLabel *credit;
    Picture *bulletHole;
    QPushButton *okButton;

    Integer ticks() const { return ticks_; }

    void shoot();
    void handOverTick();

private:
    HighScoreTable &table_;
    RandomSource &random_;
    Integer ticks_ = 0;
};
