#pragma once

#include <cstdint>

// Where the game's random numbers come from. The rules reseed it from the clock where they
// want a fresh sequence, then draw; tests hand in a scripted one.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Seeds the generator from the clock.
    virtual void reseed() = 0;
    // A fresh single-precision draw, 0 <= r < 1.
    virtual float draw() = 0;
};

// The game's generator: 24 bits of linear congruence, so that every draw is a multiple of
// 2^-24, exact in single precision, and never reaches 1.
class ClockSeededRandom final : public RandomSource {
public:
    void reseed() override;
    float draw() override;

private:
    std::uint32_t seed_ = 0x50000;
};
