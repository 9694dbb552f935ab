#include "runtime/random.h"

#include <chrono>
#include <cstdint>

namespace rt {

namespace {
// A 24-bit linear congruential generator: every draw is a multiple of 2^-24 and so exact
// in single precision, and never reaches 1.
constexpr std::uint32_t Mask = 0xFFFFFF;
std::uint32_t seed = 0x50000;
RandomSource source;
std::function<void()> reseeded;
} // namespace

void Randomize() {
    if (reseeded)
        reseeded();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    seed = static_cast<std::uint32_t>(micros ^ (micros >> 24)) & Mask;
}

float Rnd() {
    if (source)
        return source();
    seed = (seed * 1140671485u + 12820163u) & Mask;
    return static_cast<float>(seed) / 16777216.0f;
}

void setRandomSource(RandomSource s, std::function<void()> r) {
    source = std::move(s);
    reseeded = std::move(r);
}

} // namespace rt
