#pragma once

#include "deep/double_double.h"
#include "deep/float_exp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace fractal {

// A double-double mantissa with an exponent of its own, (hi + lo) * 2^exponent, for the
// double-double steps of differences far below the doubles, as FloatExp is for doubles. The
// mantissa's high half is 0 or has 0.5 <= |hi| < 1. Each operation errs as double-double does,
// a few 2^-106 of its operands' magnitudes, and beside it by at most 2^-1070 of them: a low half
// below the doubles at the mantissa's scale, and a sum that drops an addend below 2^-1000 of the
// other.
//
// Exponents add unchecked, as FloatExp's do, within +-kMaxExponent: the pixel steps flush a
// difference below it, and a table refuses a node past it.
struct DoubleDoubleExp {
    DoubleDouble mantissa;
    std::int64_t exponent = 0;

    static constexpr std::int64_t kMaxExponent = FloatExp::kMaxExponent;

    DoubleDoubleExp() = default;
    DoubleDoubleExp(double value) { *this = normalized(DoubleDouble(value), 0); }
    DoubleDoubleExp(DoubleDouble value) { *this = normalized(value, 0); }
    DoubleDoubleExp(FloatExp value) : mantissa(value.mantissa), exponent(value.exponent) {}

    // hi + lo, each a FloatExp, with |lo| at most an ulp of hi: exact, but a lo below 2^-1000 of
    // hi, which is dropped.
    static DoubleDoubleExp fromParts(FloatExp hi, FloatExp lo) {
        return DoubleDoubleExp(hi) + DoubleDoubleExp(lo);
    }

    static DoubleDoubleExp normalized(DoubleDouble value, std::int64_t exponent) {
        const auto bits = std::bit_cast<std::uint64_t>(value.hi);
        const auto field = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
        DoubleDoubleExp result;
        if (field == 0 || field == 0x7ff) {
            // Zero, subnormal, infinite or NaN: the library's frexp handles the rare case.
            int shift = 0;
            result.mantissa.hi = std::frexp(value.hi, &shift);
            if (value.hi == 0 || !std::isfinite(value.hi)) {
                result.mantissa.lo = value.hi == 0 ? 0 : value.lo;
                return result;
            }
            result.mantissa.lo = std::ldexp(value.lo, -shift);
            result.exponent = exponent + shift;
            return result;
        }
        const std::int64_t shift = field - 1022;
        result.mantissa.hi = std::bit_cast<double>((bits & ~(std::uint64_t{0x7ff} << 52)) |
                                                   (std::uint64_t{1022} << 52));
        result.mantissa.lo = value.lo * power(-shift);
        result.exponent = exponent + shift;
        return result;
    }

    // The nearest double-double: each half to the nearest double, 0 below the smallest.
    DoubleDouble toDoubleDouble() const {
        return {FloatExp::normalized(mantissa.hi, exponent).toDouble(),
                scaled(mantissa.lo, exponent)};
    }
    double toDouble() const { return toDoubleDouble().toDouble(); }
    // The high half alone, exactly.
    FloatExp high() const { return FloatExp::normalized(mantissa.hi, exponent); }
    // The low half alone, exactly.
    FloatExp low() const { return FloatExp::normalized(mantissa.lo, exponent); }

    bool inRange() const { return exponent >= -kMaxExponent && exponent <= kMaxExponent; }
    // |value| >= 2^exponent, false for 0.
    bool isAbove(std::int64_t exponentBound) const {
        return mantissa.hi != 0 && exponent > exponentBound;
    }

    friend DoubleDoubleExp operator*(DoubleDoubleExp a, DoubleDoubleExp b) {
        return normalized(a.mantissa * b.mantissa, a.exponent + b.exponent);
    }
    friend DoubleDoubleExp operator+(DoubleDoubleExp a, DoubleDoubleExp b) {
        if (b.mantissa.hi == 0)
            return a;
        if (a.mantissa.hi == 0)
            return b;
        if (a.exponent < b.exponent)
            return b + a;
        const std::int64_t shift = b.exponent - a.exponent;
        if (shift < -1000)
            return a;
        const double scale = power(shift);
        return normalized(a.mantissa + DoubleDouble(b.mantissa.hi * scale, b.mantissa.lo * scale),
                          a.exponent);
    }
    friend DoubleDoubleExp operator-(DoubleDoubleExp a) {
        a.mantissa = -a.mantissa;
        return a;
    }
    friend DoubleDoubleExp operator-(DoubleDoubleExp a, DoubleDoubleExp b) { return a + -b; }

    // By the high halves, then the low: the order of the values they stand for (a mantissa's low
    // half never carries it past the next high half).
    friend bool operator<(DoubleDoubleExp a, DoubleDoubleExp b) {
        return a.high() < b.high() || (!(b.high() < a.high()) && a.low() < b.low());
    }
    friend bool operator>(DoubleDoubleExp a, DoubleDoubleExp b) { return b < a; }
    friend DoubleDoubleExp abs(DoubleDoubleExp a) { return a.mantissa.hi < 0 ? -a : a; }
    friend bool isfinite(DoubleDoubleExp a) {
        return std::isfinite(a.mantissa.hi) && std::isfinite(a.mantissa.lo);
    }

  private:
    // 2^shift exactly, for -1074 <= shift <= 1023; past them 0 or infinite.
    static double power(std::int64_t shift) {
        if (shift >= -1022 && shift <= 1023)
            return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52);
        return std::ldexp(1.0, static_cast<int>(std::clamp<std::int64_t>(shift, -2000, 2000)));
    }
    // value * 2^exponent to the nearest double.
    static double scaled(double value, std::int64_t exponent) {
        if (value == 0 || exponent < -2200)
            return 0;
        if (exponent > 2200)
            return value * INFINITY;
        return std::ldexp(value, static_cast<int>(exponent));
    }
};

} // namespace fractal
