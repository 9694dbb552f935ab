#pragma once

#include <functional>

namespace rt {

// Seeds the generator from the clock.
void Randomize();

// A fresh single-precision draw, 0 <= r < 1.
float Rnd();

// Test seam: a source that replaces the generator, and a call at every seeding (empty ones
// restore the generator).
using RandomSource = std::function<float()>;
void setRandomSource(RandomSource source, std::function<void()> reseeded = {});

} // namespace rt
