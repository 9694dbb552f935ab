#pragma once

#include "runtime/integer.h"

#include <QString>

// The state shared by the windows for the whole run of the program.
namespace scores {

extern rt::Integer hiscore[4]; // scores of the four places, slot 0 first
extern QString hiname[4];      // names of the four places
extern rt::Integer score;      // reaction count while the gunman is up, then the game's score
extern rt::Integer rank;       // slot that the pending name entry takes

} // namespace scores
