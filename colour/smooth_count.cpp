#include "colour/smooth_count.h"

#include <cmath>

namespace fractal {

float smoothFraction(double squaredDistance, double squaredRadius) {
    constexpr float kBelowOne = 0x1.fffffep-1f;
    // The distance lies past the bound and, for a point that was inside one step before, below
    // about its square: the ratio of the logarithms lies in (1, 2). Rounding, and the Julia test's
    // centre, can put it a little outside, which the bounds below absorb.
    const double ratio = std::log(squaredDistance) / std::log(squaredRadius);
    const auto fraction = static_cast<float>(1 - std::log2(ratio));
    if (!(fraction > 0)) // NaN too
        return 0;
    return fraction < kBelowOne ? fraction : kBelowOne;
}

std::vector<float> smoothFractions(const std::vector<EscapePoint>& points) {
    std::vector<float> fractions(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        fractions[k] = points[k].squaredDistance == 0
                           ? 0.0f
                           : smoothFraction(points[k].squaredDistance, points[k].bound);
    return fractions;
}

} // namespace fractal
