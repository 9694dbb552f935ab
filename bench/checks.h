#pragma once

// The benchmark's own rules for what it may count and report: small functions, so that their
// tests need no X server, process or clock.
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace checks {

// A release cannot change the screen before it has reached the X server: a drawing the server
// reported while it had not yet taken the release's request was made before it, however soon
// after the release it was read. Told by the order of the requests, not by a time, which a
// busy machine stretches: a round trip timed just before a release may be slower than the
// change the release then makes.
inline bool drawnAfterRelease(unsigned long drawnSerial, unsigned long releaseSerial) {
    return drawnSerial >= releaseSerial;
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

// A straight line through a series, by least squares: its slope, in the series' unit a step,
// and that slope's standard error from the scatter about the line.
struct Slope {
    double perStep = std::numeric_limits<double>::quiet_NaN();
    double standardError = std::numeric_limits<double>::quiet_NaN();
};

// The slope of values[from..last] (both counted from 1, as games are) against their number;
// fewer than three values leave it unknown.
inline Slope leastSquaresSlope(const std::vector<double> &values, std::size_t from,
                               std::size_t last) {
    Slope s;
    if (from < 1 || last > values.size() || last < from + 2)
        return s;
    const double n = double(last - from + 1);
    double meanX = 0, meanY = 0;
    for (std::size_t i = from; i <= last; ++i) {
        meanX += double(i);
        meanY += values[i - 1];
    }
    meanX /= n;
    meanY /= n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = from; i <= last; ++i) {
        sxx += (double(i) - meanX) * (double(i) - meanX);
        sxy += (double(i) - meanX) * (values[i - 1] - meanY);
    }
    s.perStep = sxy / sxx;
    double residuals = 0;
    for (std::size_t i = from; i <= last; ++i) {
        const double r = values[i - 1] - (meanY + s.perStep * (double(i) - meanX));
        residuals += r * r;
    }
    s.standardError = std::sqrt(residuals / (n - 2) / sxx);
    return s;
}

// A program grows no more than the reference driven alike where its slope is above the
// reference's by no more than twice the standard error of that difference: what the two
// series' own scatter could give by chance. Unknown slopes are not within it.
inline bool slopeWithinReferenceNoise(Slope program, Slope reference) {
    if (std::isnan(program.perStep) || std::isnan(reference.perStep))
        return false;
    const double difference = program.perStep - reference.perStep;
    return difference <= 2 * std::sqrt(program.standardError * program.standardError +
                                       reference.standardError * reference.standardError);
}

} // namespace checks
