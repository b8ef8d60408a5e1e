#pragma once

#include "engine/error.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace fractal {

// The pictures are defined by x87 extended arithmetic: a 64-bit mantissa for every intermediate,
// rounded to double (ties to even) only where a value is stored.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the x87 80-bit format (x86-64 long double)");

// Rounds to the double a variable would hold; an infinite result is the overflow the x87 traps.
inline double storeDouble(Extended value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored)) [[unlikely]]
        throw Error(kOverflow);
    return stored;
}

// Round to nearest, ties to even: the FPU's default mode.
inline std::int64_t roundEven(Extended value) {
    return std::llrint(value);
}

} // namespace fractal
