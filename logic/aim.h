#pragma once

#include "logic/integer.h"

#include <QPoint>

// What the pointer can be over and a shot can hit: a figure, or the empty range around them.
// Count is the number of targets, for the tables indexed by one.
enum class Target { Gunman, Civilian, Range, Count };

// Where the hidden shot mark goes as the pointer moves, so that a shot shows where it was
// aimed: centred under the pointer over a figure, and over the empty range one movement behind
// (it takes the spot stored at the previous movement there). Each surface keeps its own
// stored spot for the window's life. Spots are the mark's left and top, in twips of the
// range; a pointer comes in single-precision twips from the surface's corner.
class Aim {
public:
    struct Spot {
        Integer left = 0;
        Integer top = 0;
        bool operator==(const Spot &) const = default;
    };

    Aim(int markWidth, int markHeight) : markWidth_(markWidth), markHeight_(markHeight) {}

    // The pointer at x, y over a surface whose corner lies at origin in the range (a figure's
    // place; 0, 0 for the range itself): this movement's spot is stored, and the one for the
    // mark returned.
    Spot over(Target surface, float x, float y, QPoint origin = {});
    // The spot stored at the latest movement over a surface.
    Spot stored(Target surface) const { return stored_[int(surface)]; }

private:
    int markWidth_, markHeight_;
    Spot stored_[int(Target::Count)];
};
