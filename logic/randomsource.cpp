/*
 * Steps a 24-bit seed that is kept between draws; reseeding replaces it from the clock's
 * microseconds.
 */
#include "logic/randomsource.h"

#include <chrono>

namespace {
constexpr std::uint32_t Mask = 0xFFFFFF;
} // namespace

void ClockSeededRandom::reseed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    seed_ = static_cast<std::uint32_t>(micros ^ (micros >> 24)) & Mask;
}

float ClockSeededRandom::draw() {
    // Unsigned wrap-around loses nothing here, as the mask keeps only the low 24 bits.
    seed_ = (seed_ * 1140671485u + 12820163u) & Mask;
    return static_cast<float>(seed_) / 16777216.0f;
}
