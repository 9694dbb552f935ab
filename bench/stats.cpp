/*
 * Order statistics and elementwise arithmetic on sample lists: an empty list gives NaN as its
 * statistic, and sorting or changing values happens on a copy, so the caller's order stays.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>

double median(Values v) {
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(Values v, double p) {
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    // Nearest rank: of 10 values, p = 0.5 gives rank 5, v[4]; the clamp lifts p = 0 to rank 1.
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double maximum(const Values &v) {
    return v.empty() ? NaN : *std::max_element(v.begin(), v.end());
}

double minimum(const Values &v) {
    return v.empty() ? NaN : *std::min_element(v.begin(), v.end());
}

Values minus(Values v, double nominal) {
    for (double &x : v)
        x -= nominal;
    return v;
}

Values magnitudes(Values v) {
    for (double &x : v)
        x = std::fabs(x);
    return v;
}
