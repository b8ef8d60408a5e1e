#pragma once

#include <cstdint>

namespace fractal {

// A platform colour: red in bits 0-7, green 8-15, blue 16-23 when non-negative; a negative value
// names a system colour by its low byte.
using TColor = std::int32_t;

// round((1 - count / maxIter) * 65535), ties to even; maxIter 0 raises the division error. Both
// convert exactly into the extended quotient, whatever their size.
TColor colorValue(std::int64_t count, std::int64_t maxIter);

// The count of a point that never escapes: MaxIter + 1, every step counted. At the largest
// MaxIter, 2^63 - 1, which no count can reach by steps, MaxIter itself: counts stay int64.
constexpr std::int64_t neverEscapedCount(std::int64_t maxIter) {
    return maxIter < INT64_MAX ? maxIter + 1 : maxIter;
}

} // namespace fractal
