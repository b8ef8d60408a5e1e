#pragma once

#include "engine/escape_point.h"

#include <vector>

namespace fractal {

// The fraction of the continuous count n + 1 - log2(log|z| / log R) past the exact count n, from
// the escaping point's squared distance from the escape test's centre and the squared radius it
// exceeded: 1 - log2(log distance / log bound). Computed in doubles with the C library's
// logarithm: the count stays proven, the fraction is a shade. Always in [0, 1) as a float, so
// that n stays the continuous count's integer part.
float smoothFraction(double squaredDistance, double squaredRadius);

// The fractions of the escapes' points; 0 where a pixel never escaped.
std::vector<float> smoothFractions(const std::vector<EscapePoint>& points);

} // namespace fractal
