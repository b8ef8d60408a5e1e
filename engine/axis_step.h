#pragma once

// Orbits near the real axis. The interior orbits of a real Julia origin (cy a zero: -0.5, 0.25,
// ...) sink towards the axis, so zy decays through the subnormal doubles, where an operation
// that reads or makes one may take the processor's slow path on every step. The lane kernels
// step such orbits without one:
// - with cy a zero and zx of ordinary size, zy^2 lies far below half a unit of zx^2 and changes
//   no rounding of zx', which is the step's with zy = 0, nor the escape test's sum;
// - zy' = (2 zy) zx rounded to 64 bits scales exactly by a power of two, so it is computed with
//   zy counted in units of 2^-1074, the subnormal grid (a subnormal's bits are that count), and
//   its last rounding is to a whole unit where the value lands below the normal range, as the
//   store rounds it there, and to 53 bits above.
#include "engine/escape.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace fractal {

// Below this zy, squares and error terms of the double arithmetic turn subnormal.
inline constexpr double kAxisBelow = 0x1p-450;
// The scalar arithmetic (the x87 unit's, or the portable one) squares in a far wider range: only
// subnormal doubles, read or stored, are slow there.
inline constexpr double kScalarAxisBelow = 0x1p-1000;

inline constexpr std::uint64_t kUnitScaleBits = std::uint64_t{1074} << 52; // 2^1074's exponent
inline constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// 0 < |zy| < below, on the bits.
inline bool nearAxis(double zy, double below = kAxisBelow) {
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(zy) & ~kSignBit;
    return magnitude - 1 < std::bit_cast<std::uint64_t>(below) - 1;
}

// Whether any orbit of a pass can come near the axis with zy non-zero: a Julia origin on the axis
// (c is the origin, and the test's centre). A Mandelbrot orbit with cy = 0 keeps zy = 0.
inline bool orbitsNearAxis(bool mandelbrot, const EscapeTest& test) {
    return !mandelbrot && test.oy == 0;
}

// The orbits the axis step takes: cy a zero of either sign, zy near the axis, zx of ordinary
// size. Their c is on the axis, and so is the escape test's centre.
inline bool stepsNearAxis(const Orbit& z, double below = kAxisBelow) {
    const double x = std::fabs(z.zx);
    return z.cy == 0 && nearAxis(z.zy, below) && x >= 0x1p-100 && x <= 0x1p100;
}

// zy in units of 2^-1074, exactly; a subnormal is read on its bits.
template <typename Real> Real unitsOf(double zy) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(zy);
    const std::uint64_t magnitude = bits & ~kSignBit;
    const Real units = magnitude < std::uint64_t{1} << 52
                           ? Real(static_cast<std::int64_t>(magnitude))
                           : Real(std::bit_cast<double>(magnitude)) * Real(0x1p1000) * Real(0x1p74);
    return bits & kSignBit ? -units : units;
}

// The double that a 64-bit value counted in units of 2^-1074 is stored as.
template <typename Real> double fromUnits(Real units) {
    const bool negative = units < Real(0);
    const Real magnitude = negative ? -units : units;
    if (!(magnitude < Real(0x1p52)))
        return static_cast<double>(units * Real(0x1p-1000) * Real(0x1p-74)); // normal
    // One rounding to a whole unit, ties to even, as the store rounds; the count is the bit
    // pattern, 2^52 of them making 2^-1022.
    const auto count = static_cast<std::uint64_t>(roundEven(magnitude));
    return std::bit_cast<double>(count | (negative ? kSignBit : 0));
}

// The step of an orbit near the axis, as advanceIn takes it.
template <typename Real> void advanceNearAxis(Orbit& z) {
    const double x = z.zx, y = z.zy;
    z.zy = 0;
    advanceIn<Real>(z);
    z.zy = fromUnits((Real(2) * unitsOf<Real>(y)) * Real(x));
}

} // namespace fractal
