#pragma once

#include "logic/aim.h"
#include "logic/integer.h"
#include "logic/steadytimer.h"

#include <QObject>
#include <QPoint>
#include <QSize>

class HighScoreTable;
class RandomSource;

// The sizes the rules measure, in twips: the range's inner area, the two figures and the mark.
struct Field {
    QSize range;
    QSize gunman;
    QSize civilian;
    QSize mark;
};

// One game on the range, played in order: the deal at each reset, pop-ups at random places
// every 3.2 s from Start, the gunman at one of them, the reaction count from his showing, one
// shot, the score, and the place it earns in the high-score table. It owns both timers and says
// by its signals what the window shows and plays; the window forwards clicks and movements.
class Game : public QObject {
    Q_OBJECT
public:
    static constexpr int PopUpIntervalMs = 3200;
    static constexpr int TickIntervalMs = 50;
    // A hit the moment the gunman shows.
    static constexpr Integer FullMarks = 100;
    static constexpr Integer PointsPerTick = 2;
    // A gunman who comes after this pop-up costs one point more.
    static constexpr Integer LastEarlyPopUp = 5;
    // The gunman comes at one of the first this many pop-ups.
    static constexpr Integer PopUpChoices = 10;

    enum class State {
        Ready,   // dealt, waiting for Start
        Running, // started: figures pop up, and the range takes a shot
        Ending,  // shot, or the count ran out: the score is being told
        Over,    // told; Start waits for the next reset
    };
    Q_ENUM(State)
    enum class Figure { Gunman, Civilian };
    Q_ENUM(Figure)
    enum class Sound { PopUp, Shot };
    Q_ENUM(Sound)

    // The table is read at every reset and offered each game's score.
    Game(const Field &field, RandomSource &random, HighScoreTable &table,
         QObject *parent = nullptr);

    // A new game: timers off, figures and mark hidden, the count at 0, from a fresh seed the
    // gunman's pop-up and place, then the table read afresh.
    void reset();
    // Only a game that had no shot yet starts.
    void start();
    // A click on a figure or on the empty range; the range counts only once started.
    void shoot(Target target);
    // The pointer moved over a figure or the range, in twips from its corner.
    void aim(Target surface, float x, float y);

    // The timers' handlers: public, so that a test plays at its own pace.
    void popUp();
    void reactionTick();

    State state() const { return state_; }
    Integer popUps() const { return popUps_; }
    Integer gunmanPopUp() const { return gunmanPopUp_; }
    QPoint gunmanPlace() const { return gunmanPlace_; }
    QPoint civilianPlace() const { return civilianPlace_; }
    // The largest left and top that keep each figure inside the range.
    QPoint gunmanRoom() const { return gunmanRoom_; }
    QPoint civilianRoom() const { return civilianRoom_; }
    // Ticks counted since the gunman showed, PointsPerTick each (FullMarks for a miss).
    Integer count() const { return count_; }
    // The game's score, once it ended; 0 before.
    Integer points() const { return points_; }
    bool isFigureShown(Figure figure) const {
        return figure == Figure::Gunman ? gunmanShown_ : civilianShown_;
    }
    Aim::Spot storedAim(Target surface) const { return aim_.stored(surface); }
    const SteadyTimer &popUpTimer() const { return popUpTimer_; }
    const SteadyTimer &reactionTimer() const { return reactionTimer_; }

signals:
    void stateChanged(Game::State state);
    void figureMoved(Game::Figure figure, QPoint place);
    void figureShown(Game::Figure figure, bool shown);
    void markMoved(QPoint place);
    void markShown(bool shown);
    void soundDue(Game::Sound sound);
    // What the score label shows.
    void scoreShown(Integer points);
    // The end of the game: the score is told, and the game waits until it was.
    void scoreToTell(Integer points);
    // The score enters the table at the slot (0 for the first place): the player is told and
    // asked for a name.
    void placeEarned(Integer points, Integer slot);
    // The table file could not be read: the message that says why, in the player's words.
    void tableUnreadable(const QString &message);

private:
    void endGame();
    void setState(State state);
    void showFigure(Figure figure, bool shown);
    void showMark(bool shown);
    // floor(r * bound) for a fresh draw r: a single-precision product, as the game's numbers
    // always were (in double precision 0.7 * 10 can fall just short of 7).
    Integer drawBelow(Integer bound);

    const Field field_;
    RandomSource &random_;
    HighScoreTable &table_;
    SteadyTimer popUpTimer_;
    SteadyTimer reactionTimer_;
    Aim aim_;
    State state_ = State::Ready;
    Integer popUps_ = 0;
    Integer gunmanPopUp_ = 0;
    QPoint gunmanPlace_, civilianPlace_;
    QPoint gunmanRoom_, civilianRoom_;
    Integer count_ = 0;
    Integer points_ = 0;
    bool gunmanShown_ = false, civilianShown_ = false;
    bool markShown_ = false;
};
