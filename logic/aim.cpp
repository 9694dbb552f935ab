#include "logic/aim.h"

Aim::Place Aim::centredAt(float x, float y, int originLeft, int originTop) const {
    // The pointer and the corner add in single precision, as the pointer arrives; half the
    // mark is a tie at every pixel, which goes to the even neighbour.
    return {toInteger(x + originLeft - markWidth_ / 2.0),
            toInteger(y + originTop - markHeight_ / 2.0)};
}

Aim::Place Aim::overGunman(float x, float y, int figureLeft, int figureTop) {
    gunman_ = centredAt(x, y, figureLeft, figureTop);
    return gunman_;
}

Aim::Place Aim::overCivilian(float x, float y, int figureLeft, int figureTop) {
    civilian_ = centredAt(x, y, figureLeft, figureTop);
    return civilian_;
}

Aim::Place Aim::overRange(float x, float y) {
    const Place previous = range_;
    range_ = {toInteger(x - markWidth_ / 2.0), toInteger(y - markHeight_ / 2.0)};
    return previous;
}
