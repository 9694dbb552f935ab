#include "logic/aim.h"

#include <iterator>

namespace {
// Over the empty range the mark trails one movement behind the pointer.
constexpr bool Trails[] = {false, false, true};
static_assert(std::size(Trails) == int(Target::Count), "one entry for every target");
} // namespace

Aim::Spot Aim::over(Target surface, float x, float y, QPoint origin) {
    Spot &stored = stored_[int(surface)];
    const Spot previous = stored;
    // The pointer and the corner add in single precision, as the pointer arrives; half the
    // mark is a tie at every pixel, which goes to the even neighbour.
    stored = {toInteger(x + origin.x() - markWidth_ / 2.0),
              toInteger(y + origin.y() - markHeight_ / 2.0)};
    return Trails[int(surface)] ? previous : stored;
}
