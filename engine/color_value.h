#pragma once

#include <cstdint>

namespace fractal {

// A platform colour: red in bits 0-7, green 8-15, blue 16-23 when non-negative; a negative value
// names a system colour by its low byte.
using TColor = std::int32_t;

// round((1 - count / maxIter) * 65535), ties to even; maxIter 0 raises the division error.
TColor colorValue(std::int64_t count, int maxIter);

} // namespace fractal
