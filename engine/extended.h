#pragma once

#include "engine/error.h"
#include "engine/portable_extended.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace fractal {

// The pictures are defined by x87 extended arithmetic: a 64-bit mantissa for every intermediate,
// rounded to double (ties to even) only where a value is stored. On x86-64 the x87 unit computes
// it as long double; elsewhere, or when the build asks for it, the portable arithmetic gives the
// same results bit for bit.
#if defined(FRACTAL_PORTABLE_ARITHMETIC) || !defined(__x86_64__)
inline constexpr bool kPortableArithmetic = true;
using Extended = PortableExtended;
#else
inline constexpr bool kPortableArithmetic = false;
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the x87 80-bit format (x86-64 long double)");
#endif

// Round to nearest, ties to even: the FPU's default mode.
inline std::int64_t roundEven(long double value) {
    return std::llrint(value);
}
inline std::int64_t roundEven(PortableExtended value) {
    return value.roundToInteger();
}

inline Extended squareRoot(Extended value) {
    using std::sqrt;
    return sqrt(value);
}

// Rounds to the double a variable would hold; an infinite result is the overflow the x87 traps.
inline double storeDouble(Extended value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored)) [[unlikely]]
        throw Error(kOverflow);
    return stored;
}

} // namespace fractal
