#include "logic/aim.h"

namespace {
// Over the empty range the mark trails one movement behind the pointer.
constexpr bool Trails[] = {false, false, true};
} // namespace

Aim::Place Aim::over(Target surface, float x, float y, QPoint origin) {
    Place &stored = stored_[int(surface)];
    const Place previous = stored;
    // The pointer and the corner add in single precision, as the pointer arrives; half the
    // mark is a tie at every pixel, which goes to the even neighbour.
    stored = {toInteger(x + origin.x() - markWidth_ / 2.0),
              toInteger(y + origin.y() - markHeight_ / 2.0)};
    return Trails[int(surface)] ? previous : stored;
}
