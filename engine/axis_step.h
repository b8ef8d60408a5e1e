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
// The scalar lanes take that step in the extended arithmetic (advanceNearAxis); the vector
// lanes in double arithmetic, a register at a time (axisY).
#include "engine/double_step.h"
#include "engine/escape.h"

#include <cmath>
#include <cstdint>

namespace fractal {

// Below this zy, squares and error terms of the double arithmetic turn subnormal.
inline constexpr double kAxisBelow = 0x1p-450;
// The scalar arithmetic (the x87 unit's, or the portable one) squares in a far wider range: only
// subnormal doubles, read or stored, are slow there.
inline constexpr double kScalarAxisBelow = 0x1p-1000;

inline constexpr std::int64_t kUnitScaleBits = std::int64_t{1074} << 52; // 2^1074's exponent
inline constexpr std::int64_t kSmallestNormalBits = std::int64_t{1} << 52;

// The lanes whose zy is not a zero and lies below `below`, on the bits.
template <typename U> Mask<U> nearAxis(Real<U> zy, double below) {
    const Bits<U> magnitude = magnitudeBits<U>(zy);
    return compare<U, Order::Greater>(magnitude, Bits<U>{}) &
           compare<U, Order::Less>(magnitude, splatBits<U>(std::bit_cast<std::int64_t>(below)));
}

inline bool nearAxis(double zy, double below = kAxisBelow) {
    return nearAxis<ScalarUnit>(zy, below);
}

// Whether any orbit of a pass can come near the axis with zy non-zero: a Julia origin on the axis
// (c is the origin, and the test's centre). A Mandelbrot orbit with cy = 0 keeps zy = 0.
inline bool orbitsNearAxis(bool mandelbrot, const EscapeTest& test) {
    return !mandelbrot && test.oy == 0;
}

// Of the lanes near the axis, those the axis step takes: cy a zero of either sign, zx of ordinary
// size. Their c is on the axis, and so is the escape test's centre.
template <typename U> Mask<U> axisLanes(Mask<U> nearAxis, Real<U> zx, Real<U> cy) {
    const Real<U> x = magnitude<U>(zx);
    return nearAxis & isZero<U>(cy) & compare<U, Order::GreaterEqual>(x, splat<U>(0x1p-100)) &
           compare<U, Order::LessEqual>(x, splat<U>(0x1p100));
}

inline bool stepsNearAxis(const Orbit& z, double below = kAxisBelow) {
    return axisLanes<ScalarUnit>(nearAxis(z.zy, below), z.zx, z.cy);
}

// zy in units of 2^-1074, exactly: a subnormal's bits are its count, a normal value scales on
// its exponent (zy lies below 2^-450, so the count stays finite).
template <typename U> Real<U> unitsOf(Real<U> zy) {
    const Bits<U> magnitude = magnitudeBits<U>(zy);
    const Real<U> normal = fromBits<U>(wrappingAdd<U>(magnitude, kUnitScaleBits));
    // A whole number below 2^52, through 2^52's bits.
    const Real<U> whole = fromBits<U>(magnitude | bitsOf<U>(splat<U>(0x1p52))) - 0x1p52;
    const Real<U> units = U::select(
        compare<U, Order::Less>(magnitude, splatBits<U>(kSmallestNormalBits)), whole, normal);
    return fromBits<U>(bitsOf<U>(units) | signOf<U>(zy));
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
    return std::bit_cast<double>(count | (negative ? std::uint64_t{1} << 63 : 0));
}

// The step of an orbit near the axis, as advanceIn takes it.
template <typename Real> void advanceNearAxis(Orbit& z) {
    const double x = z.zx, y = z.zy;
    z.zy = 0;
    advanceIn<Real>(z);
    z.zy = fromUnits((Real(2) * Real(unitsOf<ScalarUnit>(y))) * Real(x));
}

// The tail lo of an exact value hi + lo (hi its nearest double), rounded to the 64-bit grid
// of the value, ties to even. The grid is 2^(e - 63) for hi's exponent e: adding and taking
// away 1.5 * 2^(e - 11), whose last bit is worth exactly that, rounds to it, and since hi is a
// multiple of twice the grid, the parity the addition keeps is the parity of the 64-bit result.
// When hi is a power of two and the tail points down the value lies in the binade below, with
// a grid half as wide: such lanes (rare) are marked unsure rather than handled.
template <typename U> Real<U> roundTail64(Real<U> hi, Real<U> lo, Mask<U>& unsure) {
    const Mask<U> powerOfTwo =
        compare<U, Order::Equal>(bitsOf<U>(hi) & 0x000fffffffffffff, Bits<U>{});
    unsure |= powerOfTwo & isNonZero<U>(lo);
    const Real<U> binade = fromBits<U>(bitsOf<U>(hi) & 0x7ff0000000000000);
    const Real<U> grid = binade * 0x1.8p-11;
    return (lo + grid) - grid;
}

// The double a 64-bit value hi + lo rounds to: one correctly rounded addition of its two parts,
// a zero keeping its sign.
template <typename U> Real<U> roundedToDouble(Pair<U> value) {
    return U::select(isZero<U>(value.lo), value.hi, value.hi + value.lo);
}

// zy' = (2 zy) zx for the axis step's lanes (cy is a zero), as the x87 unit stores it.
template <typename U> Real<U> axisY(Real<U> zx, Real<U> zy, Mask<U>& unsure) {
    const Real<U> units = unitsOf<U>(zy);
    const Pair<U> exact = twoProduct<U>(units + units, zx);
    const Pair<U> value{exact.hi, roundTail64<U>(exact.hi, exact.lo, unsure)};
    // In the normal range: the nearest double, scaled back on its exponent.
    const Real<U> normal =
        fromBits<U>(wrappingAdd<U>(bitsOf<U>(roundedToDouble<U>(value)), -kUnitScaleBits));
    // Below it, 2^52 added rounds the magnitude of hi to a whole unit, ties to even; a tie of hi
    // that lo breaks goes lo's way. The count is then the low bits of the sum.
    const Real<U> size = magnitude<U>(value.hi);
    Real<U> shifted = size + 0x1p52;
    const Mask<U> tieBroken =
        compare<U, Order::Equal>(magnitude<U>((shifted - 0x1p52) - size), splat<U>(0.5)) &
        isNonZero<U>(value.lo);
    const Bits<U> loOutward = signOf<U>(value.lo) ^ signOf<U>(value.hi);
    const Real<U> half = fromBits<U>(bitsOf<U>(splat<U>(0.5)) | loOutward);
    shifted = U::select(tieBroken, (size + half) + 0x1p52, shifted);
    const Bits<U> count = bitsOf<U>(shifted) - bitsOf<U>(splat<U>(0x1p52));
    const Real<U> subnormal = fromBits<U>(count | signOf<U>(value.hi));
    return U::select(compare<U, Order::Less>(size, splat<U>(0x1p52)), subnormal, normal);
}

} // namespace fractal
