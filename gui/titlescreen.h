#pragma once

#include "logic/integer.h"

#include <QWidget>

class HighScoreTable;
class Picture;
class RandomSource;
class Sounds;
class SteadyTimer;

// The title screen: OK fires a shot, and two ticks later the main window takes over, handed
// the high-score table, the random source and the sound output.
class TitleScreen : public QWidget {
    Q_OBJECT
public:
    TitleScreen(HighScoreTable &table, RandomSource &random, Sounds &sounds,
                QWidget *parent = nullptr);

    // Ticks of the hand-over timer since OK was first pressed.
    Integer ticks() const { return ticks_; }
    // The hand-over timer's handler: public, so that a test runs it at its own pace.
    void handOverTick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void shoot();

    HighScoreTable &table_;
    RandomSource &random_;
    Sounds &sounds_;
    SteadyTimer *handOverTimer_;
    Picture *portrait_; // as in the game
    Picture *negative_; // its colour negative
    Picture *bulletHole_;
    Integer ticks_ = 0;
};
