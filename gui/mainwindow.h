#pragma once

#include "logic/game.h"

#include <QMainWindow>
#include <QPointer>

class Announcer;
class HelpWindow;
class HighScoreTable;
class NameEntryWindow;
class Picture;
class QLabel;
class RandomSource;
class Range;
class ScoreBoard;
class ShotMark;
class Sounds;

// The main window: the shooting range, the score and the high-score board. It shows what its
// game says and hands the game the player's clicks and movements; a score that enters the table
// it handed down asks for a name.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(HighScoreTable &table, RandomSource &random, Sounds &sounds,
               QWidget *parent = nullptr);

    // The game on the range, for tests and the benchmark to run its timers' handlers at their
    // own pace and to see its state.
    Game &game() { return *game_; }

protected:
    // Closing the main window by its frame ends the program, as its menu does.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Picture *picture(Game::Figure figure) const;
    void playSound(Game::Sound sound);
    void tellScore(Integer points);
    void askForName(Integer points, Integer slot);
    void showHelp();
    void tellNewPlace();

    HighScoreTable &table_;
    Sounds &sounds_;
    QLabel *scoreLabel_;
    ScoreBoard *board_;
    Announcer *announcer_;
    // The place of an entry just filed, to be told once this window is active again; -1 if none.
    int filedSlot_ = -1;
    Range *range_;
    Picture *gunman_;
    Picture *civilian_;
    ShotMark *shotMark_;
    Game *game_;
    // The name entry and help windows while they are open: each comes forward when asked for
    // again.
    QPointer<NameEntryWindow> nameEntry_;
    QPointer<HelpWindow> help_;
};
