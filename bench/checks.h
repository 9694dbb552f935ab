#pragma once

// The benchmark's own rules for what it may count and report: small functions, so that their
// tests need no X server, process or clock.
#include <cstddef>
#include <vector>

namespace checks {

// A release cannot change the screen before it has reached the X server, the program has drawn
// and the server has told of it: a change reported sooner than one round trip to the server was
// drawn before the release and is no sample of it.
inline bool possibleAfterRelease(double changedAfterMs, double roundTripMs) {
    return changedAfterMs >= roundTripMs;
}

// "Every core busy" holds only where the spinning processes really got the cores: at least this
// share of each one over the phase.
constexpr double BusyShare = 0.9;
inline bool everyCoreBusy(double busyCores, int cores) {
    return cores > 0 && busyCores >= BusyShare * cores;
}

// What a row of the table says of its figure.
enum class Verdict { None, Met, Missed, Incomplete };

// A run fails where a figure is missing samples or misses its goal.
inline int exitCode(const std::vector<Verdict> &verdicts) {
    for (Verdict v : verdicts)
        if (v == Verdict::Missed || v == Verdict::Incomplete)
            return 1;
    return 0;
}

// The order in which round `round` starts `programs` programs: each round begins one further
// on, so that over the rounds every program takes every place in the order equally often (the
// first start after a pause, and the one after the heaviest, fall on each in turn).
inline std::vector<std::size_t> rotatedOrder(std::size_t round, std::size_t programs) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < programs; ++i)
        order.push_back((round + i) % programs);
    return order;
}

} // namespace checks
