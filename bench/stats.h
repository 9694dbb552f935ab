#pragma once

// The statistics of the figures: a missing figure is NaN, and prints as n/a.
#include <limits>
#include <vector>

using Values = std::vector<double>;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double median(Values v);
// Nearest rank.
double percentile(Values v, double p);
double maximum(const Values &v);
double minimum(const Values &v);
// Each value less the nominal one.
Values minus(Values v, double nominal);
Values magnitudes(Values v);
