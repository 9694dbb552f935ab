/*
 * Keeps the state of one game: deal draws the gunman's turn and place, tick raises the count, and
 * a shot either leaves that count or sets it to NothingLeft. settle then turns the count into
 * points in the same field, so it must run once a game.
 */
#include "logic/round.h"

#include "logic/randomsource.h"

#include <cmath>

namespace {
// The count that leaves no points: reached by running out, and given for a miss.
constexpr Integer NothingLeft = Round::FullMarks;
} // namespace

void Round::clearCount() {
    popUps_ = 0;
    points_ = 0;
}

void Round::deal(QSize range, QSize gunman, QSize civilian) {
    gunmanMaxTop_ = toInteger(range.height() - gunman.height());
    gunmanMaxLeft_ = toInteger(range.width() - gunman.width());
    civilianMaxTop_ = toInteger(range.height() - civilian.height());
    civilianMaxLeft_ = toInteger(range.width() - civilian.width());
    shotFired_ = 0;
    started_ = 0;
    random_.reseed();
    gunmanPopUp_ = drawBelow(PopUpChoices);
    gunmanPlace_.setY(drawBelow(gunmanMaxTop_));
    gunmanPlace_.setX(drawBelow(gunmanMaxLeft_));
    // The draw gives 0 to 9; pop-ups are counted from 1, so the turn becomes 1 to 10.
    gunmanPopUp_ = toInteger(gunmanPopUp_ + 1);
}

void Round::countPopUp() {
    popUps_ = toInteger(popUps_ + 1);
}

QPoint Round::placeCivilian() {
    random_.reseed();
    QPoint place;
    place.setY(drawBelow(civilianMaxTop_));
    place.setX(drawBelow(civilianMaxLeft_));
    return place;
}

bool Round::tick() {
    points_ = toInteger(points_ + PointsPerTick);
    // Equality is enough because steps of 2 from 0 land on 100, at the 50th tick.
    return points_ == NothingLeft;
}

void Round::shootCivilian() {
    shotFired_ = 1;
    points_ = NothingLeft;
}

void Round::shootRange() {
    points_ = NothingLeft;
    shotFired_ = 1;
}

Integer Round::settle() {
    points_ = toInteger(FullMarks - points_);
    // Ten ticks leave 100 - 20 = 80, or 79 with the gunman at pop-up 6 or later; a count run out
    // would give -1, hence the floor below.
    if (gunmanPopUp_ > LastEarlyPopUp)
        points_ = toInteger(points_ - 1);
    if (points_ < 0)
        points_ = 0;
    return points_;
}

Integer Round::drawBelow(Integer bound) {
    return toInteger(std::floor(random_.draw() * bound));
}
