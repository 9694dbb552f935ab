#pragma once

#include "logic/integer.h"

#include <QPoint>
#include <QSize>

class RandomSource;

// One game on the range, in the order the main window plays it: pop-ups at random places, the
// gunman at one of them, the reaction count from his showing, one shot, and the score. Places
// and sizes are twips of the range's inner area; every number is stored as an Integer.
class Round {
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

    explicit Round(RandomSource &random) : random_(random) {}

    // The start of a reset: no pop-up yet, the count at 0.
    void clearCount();
    // The rest of the reset: how far each figure may go in the range, no shot, not started,
    // and, from a fresh seed, the gunman's pop-up and place.
    void deal(QSize range, QSize gunman, QSize civilian);

    // Start: a game that had its shot waits for the next reset.
    bool canStart() const { return shotFired_ == 0; }
    void start() { started_ = 1; }

    // A pop-up: counted, then the civilian's place is drawn from a fresh seed.
    void countPopUp();
    QPoint placeCivilian();
    // This pop-up shows the gunman.
    bool isGunmansTurn() const { return popUps_ == gunmanPopUp_; }

    // A tick of the reaction count; true once the count has run out.
    bool tick();
    // After the end of a count that ran out: no shot follows.
    void closeCount() { shotFired_ = 1; }

    // The three shots. The range counts only once the game has started; a shot on the
    // civilian or the range scores as a count that ran out.
    bool canShoot() const { return shotFired_ == 0; }
    bool canShootRange() const { return shotFired_ == 0 && started_ == 1; }
    void shootGunman() { shotFired_ = 1; }
    void shootCivilian();
    void shootRange();

    // The end of the game: the count becomes the points, FullMarks less PointsPerTick for every
    // tick, one less for a late gunman, never below 0. Returns them.
    Integer settle();
    // After the score was told: the range takes no more shots.
    void stop() { started_ = 0; }

    // The reaction count while the gunman is up, then the game's points once settled: one
    // number, as a shot on the civilian or the range scores by setting the count.
    Integer points() const { return points_; }
    Integer popUps() const { return popUps_; }
    Integer gunmanPopUp() const { return gunmanPopUp_; }
    QPoint gunmanPlace() const { return gunmanPlace_; }
    Integer gunmanMaxLeft() const { return gunmanMaxLeft_; }
    Integer gunmanMaxTop() const { return gunmanMaxTop_; }
    Integer civilianMaxLeft() const { return civilianMaxLeft_; }
    Integer civilianMaxTop() const { return civilianMaxTop_; }
    Integer shotFired() const { return shotFired_; }
    Integer started() const { return started_; }

private:
    // floor(r * bound) for a fresh draw r: a single-precision product, as the game's numbers
    // always were (in double precision 0.7 * 10 can fall just short of 7).
    Integer drawBelow(Integer bound);

    RandomSource &random_;
    Integer popUps_ = 0;
    Integer gunmanPopUp_ = 0;
    QPoint gunmanPlace_;
    Integer gunmanMaxTop_ = 0, gunmanMaxLeft_ = 0;
    Integer civilianMaxTop_ = 0, civilianMaxLeft_ = 0;
    Integer shotFired_ = 0;
    Integer started_ = 0;
    Integer points_ = 0;
};
