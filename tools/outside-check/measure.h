#pragma once

// The figures of the outside check, apart from any X server: which reports count as a change a
// release made, and the statistics of the samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace measure {

// What became of one report of drawing in a watched area after a release.
enum class Report { Counted, NoPixelChanged, BeforeRelease };

// A report counts only if its pixels differ from what they showed just before the release, and
// if the server had taken the release by then: an event carries the serial of the last request
// of this player's the server had read, so one with a serial below the release's request was
// drawn before the release reached the server, however late it is read.
inline Report judge(bool pixelsChanged, unsigned long reportSerial, unsigned long releaseSerial) {
    if (!pixelsChanged)
        return Report::NoPixelChanged;
    if (reportSerial < releaseSerial)
        return Report::BeforeRelease;
    return Report::Counted;
}

// The q-quantile (0..1) of the values, linearly between the nearest two; NaN for none.
inline double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t below = size_t(std::floor(at));
    const size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (v[above] - v[below]) * (at - double(below));
}

inline double median(const std::vector<double> &v) {
    return quantile(v, 0.5);
}

struct Interval {
    double low = NAN, high = NAN;
};

// A percentile bootstrap of the ratio of the medians of a to b: both resampled with
// replacement, the 2.5th and 97.5th percentiles of the ratios.
inline Interval bootstrapRatio(const std::vector<double> &a, const std::vector<double> &b,
                               int resamples = 10000, uint64_t seed = 31) {
    if (a.empty() || b.empty())
        return {};
    std::mt19937_64 random(seed);
    std::vector<double> ratios, ra(a.size()), rb(b.size());
    ratios.reserve(size_t(resamples));
    std::uniform_int_distribution<size_t> pickA(0, a.size() - 1), pickB(0, b.size() - 1);
    for (int i = 0; i < resamples; ++i) {
        for (double &x : ra)
            x = a[pickA(random)];
        for (double &x : rb)
            x = b[pickB(random)];
        ratios.push_back(median(ra) / median(rb));
    }
    return {quantile(ratios, 0.025), quantile(ratios, 0.975)};
}

} // namespace measure
