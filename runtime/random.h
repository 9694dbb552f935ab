#pragma once

#include <functional>

namespace rt {

// Seeds the generator from the clock.
void Randomize();

// A fresh single-precision draw, 0 <= r < 1.
float Rnd();

// Test seam: a source that replaces the generator (an empty one restores it).
using RandomSource = std::function<float()>;
void setRandomSource(RandomSource source);

} // namespace rt
