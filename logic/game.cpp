#include "logic/game.h"

#include "logic/highscoretable.h"
#include "logic/randomsource.h"

#include <cmath>
#include <iterator>

namespace {
// The count that leaves no points: reached by running out, and given for a miss.
constexpr Integer NothingLeft = Game::FullMarks;

// How each target takes a shot, by Target: the range only once the game has started, and a
// shot anywhere but on the gunman scores as a count that ran out.
struct ShotRule {
    bool needsStart;
    bool misses;
};
constexpr ShotRule ShotRules[] = {
    {false, false}, // the gunman
    {false, true},  // the civilian
    {true, true},   // the empty range
};
static_assert(std::size(ShotRules) == int(Target::Count), "one rule for every target");
} // namespace

Game::Game(const Field &field, RandomSource &random, HighScoreTable &table, QObject *parent)
    : QObject(parent), field_(field), random_(random), table_(table), popUpTimer_(this),
      reactionTimer_(this), aim_(field.mark.width(), field.mark.height()) {
    connect(&popUpTimer_, &SteadyTimer::timeout, this, &Game::popUp);
    connect(&reactionTimer_, &SteadyTimer::timeout, this, &Game::reactionTick);
}

void Game::reset() {
    popUpTimer_.setEnabled(false);
    reactionTimer_.setEnabled(false);
    showFigure(Figure::Gunman, false);
    showFigure(Figure::Civilian, false);
    showMark(false);
    popUpTimer_.setInterval(PopUpIntervalMs);
    reactionTimer_.setInterval(TickIntervalMs);
    popUps_ = 0;
    count_ = 0;
    points_ = 0;
    emit scoreShown(points_);
    const QSize range = field_.range;
    gunmanRoom_ = {toInteger(range.width() - field_.gunman.width()),
                   toInteger(range.height() - field_.gunman.height())};
    civilianRoom_ = {toInteger(range.width() - field_.civilian.width()),
                     toInteger(range.height() - field_.civilian.height())};
    setState(State::Ready);
    random_.reseed();
    gunmanPopUp_ = drawBelow(PopUpChoices);
    gunmanPlace_.setY(drawBelow(toInteger(gunmanRoom_.y())));
    gunmanPlace_.setX(drawBelow(toInteger(gunmanRoom_.x())));
    gunmanPopUp_ = toInteger(gunmanPopUp_ + 1);
    emit figureMoved(Figure::Gunman, gunmanPlace_);
    // The board shows what was read, an empty table for a damaged file, before the message.
    if (const Result loaded = table_.load(); !loaded.isDone())
        emit tableUnreadable(loaded.reason());
}

void Game::start() {
    if (state_ != State::Ready && state_ != State::Running)
        return;
    popUpTimer_.setEnabled(true);
    setState(State::Running);
}

void Game::popUp() {
    popUpTimer_.setEnabled(false);
    popUps_ = toInteger(popUps_ + 1);
    showFigure(Figure::Gunman, false);
    showFigure(Figure::Civilian, false);
    random_.reseed();
    civilianPlace_.setY(drawBelow(toInteger(civilianRoom_.y())));
    civilianPlace_.setX(drawBelow(toInteger(civilianRoom_.x())));
    emit figureMoved(Figure::Civilian, civilianPlace_);
    emit soundDue(Sound::PopUp);
    if (popUps_ == gunmanPopUp_) {
        showFigure(Figure::Gunman, true);
        showFigure(Figure::Civilian, false);
        reactionTimer_.setEnabled(true);
    } else {
        showFigure(Figure::Gunman, false);
        showFigure(Figure::Civilian, true);
    }
    popUpTimer_.setEnabled(true);
}

void Game::reactionTick() {
    reactionTimer_.setEnabled(false);
    count_ = toInteger(count_ + PointsPerTick);
    if (count_ == NothingLeft)
        endGame();
    else
        reactionTimer_.setEnabled(true);
}

void Game::shoot(Target target) {
    const ShotRule rule = ShotRules[int(target)];
    const bool open = state_ == State::Running || (state_ == State::Ready && !rule.needsStart);
    if (!open)
        return;
    showMark(true);
    if (rule.misses)
        count_ = NothingLeft;
    setState(State::Ending);
    emit soundDue(Sound::Shot);
    endGame();
}

void Game::aim(Target surface, float x, float y) {
    // Once shown, the mark stays where the shot put it.
    if (markShown_)
        return;
    const QPoint origin = surface == Target::Gunman     ? gunmanPlace_
                          : surface == Target::Civilian ? civilianPlace_
                                                        : QPoint();
    const Aim::Spot spot = aim_.over(surface, x, y, origin);
    emit markMoved(QPoint(spot.left, spot.top));
}

// The count becomes the points: FullMarks less PointsPerTick for every tick, one less for a
// late gunman, never below 0. The score is told before the game is over.
void Game::endGame() {
    popUpTimer_.setEnabled(false);
    reactionTimer_.setEnabled(false);
    setState(State::Ending);
    points_ = toInteger(FullMarks - count_);
    if (gunmanPopUp_ > LastEarlyPopUp)
        points_ = toInteger(points_ - 1);
    if (points_ < 0)
        points_ = 0;
    emit scoreShown(points_);
    emit scoreToTell(points_);
    setState(State::Over);
    if (const Standings board = table_.board(); board.enters(points_))
        emit placeEarned(points_, board.placeFor(points_));
}

void Game::setState(State state) {
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
}

void Game::showFigure(Figure figure, bool shown) {
    bool &current = figure == Figure::Gunman ? gunmanShown_ : civilianShown_;
    if (shown == current)
        return;
    current = shown;
    emit figureShown(figure, shown);
}

void Game::showMark(bool shown) {
    if (shown == markShown_)
        return;
    markShown_ = shown;
    emit markShown(shown);
}

Integer Game::drawBelow(Integer bound) {
    return toInteger(std::floor(random_.draw() * bound));
}
