#pragma once

#include "logic/integer.h"

// Where the hidden shot mark goes as the pointer moves, so that a shot shows where it was
// aimed: centred under the pointer over a figure, and over the empty range one movement behind
// (it takes the place stored at the previous movement there). Each surface keeps its own
// stored place for the window's life. Places are the mark's left and top, in twips of the
// range; a pointer comes in single-precision twips from the surface's corner.
class Aim {
public:
    struct Place {
        Integer left = 0;
        Integer top = 0;
        bool operator==(const Place &) const = default;
    };

    Aim(int markWidth, int markHeight) : markWidth_(markWidth), markHeight_(markHeight) {}

    // Over a figure whose corner lies at figureLeft, figureTop: stored and returned.
    Place overGunman(float x, float y, int figureLeft, int figureTop);
    Place overCivilian(float x, float y, int figureLeft, int figureTop);
    // Over the empty range: the place stored at the previous movement there; this movement's
    // is stored for the next.
    Place overRange(float x, float y);

    Place gunman() const { return gunman_; }
    Place civilian() const { return civilian_; }
    Place range() const { return range_; }

private:
    Place centredAt(float x, float y, int originLeft, int originTop) const;

    int markWidth_, markHeight_;
    Place gunman_, civilian_, range_;
};
