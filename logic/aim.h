#pragma once

#include "logic/integer.h"

#include <QPoint>

// What the pointer can be over and a shot can hit: a figure, or the empty range around them.
enum class Target { Gunman, Civilian, Range };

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

    // The pointer at x, y over a surface whose corner lies at origin in the range (a figure's
    // place; 0, 0 for the range itself): this movement's place is stored, and the one for the
    // mark returned.
    Place over(Target surface, float x, float y, QPoint origin = {});
    // The place stored at the latest movement over a surface.
    Place stored(Target surface) const { return stored_[int(surface)]; }

private:
    int markWidth_, markHeight_;
    Place stored_[3];
};
