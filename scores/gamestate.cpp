/*
 * Defines the shared score state, zero or empty at start.
 */
#include "scores/gamestate.h"

namespace scores {

rt::Integer hiscore[4] = {};
QString hiname[4];
rt::Integer score = 0;
rt::Integer rank = 0;

} // namespace scores
