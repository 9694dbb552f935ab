#pragma once

#include "gui/controls.h"
#include "logic/aim.h"
#include "logic/round.h"
#include "logic/steadytimer.h"

#include <QMainWindow>

class HighScoreTable;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class RandomSource;
class ScoreBoard;

// The main window: the shooting range, the score and the high-score board. It plays a Round
// on the range and offers its score to the table it is handed.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(HighScoreTable &table, RandomSource &random, QWidget *parent = nullptr);

    const Round &round() const { return round_; }
    const Aim &aim() const { return aim_; }

    QPushButton *startButton;
    QPushButton *clearButton;
    QLabel *scoreCaption;
    QLabel *scoreLabel;
    ScoreBoard *board;
    Range *range;
    SteadyTimer *popUpTimer;
    SteadyTimer *reactionTimer;
    ShotMark *shotMark;
    Picture *civilian;
    Picture *gunman;

    QMenu *gameMenu;
    QAction *startAction;
    QAction *clearAction;
    QAction *quitAction;
    QAction *helpAction;

    // A new game: on opening, and on Clear.
    void reset();
    void start();
    void quit();
    void popUp();
    void reactionTick();
    void shootGunman();
    void shootCivilian();
    void shootRange();
    void aimOverRange(float x, float y);
    void aimOverGunman(float x, float y);
    void aimOverCivilian(float x, float y);

signals:
    // The help menu was chosen; main() shows the help window.
    void helpRequested();

protected:
    // Closing the main window by its frame ends the game, as its menu does.
    void closeEvent(QCloseEvent *event) override;

private:
    void endGame();
    void offerToTable();

    HighScoreTable &table_;
    Round round_;
    Aim aim_;
};
