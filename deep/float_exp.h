#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace fractal {

// A double mantissa with an exponent of its own, mantissa * 2^exponent, for the differences of
// deep views that lie far below the smallest double. The mantissa is 0 or has 0.5 <= |m| < 1.
// Each operation rounds the mantissa once, as a double operation would: relative error at most
// 2^-53, and no underflow. A sum drops an addend smaller than 2^-1000 of the other, which is
// within that error too.
//
// Exponents add without a check, which the steps cannot afford: operands within +-kMaxExponent
// keep a few products of them far inside the integers. Whoever multiplies keeps them there
// (inRange): the pixel steps flush a difference below 2^-2^60 to 0 within underflowBound(), and
// a table refuses a node past it. Infinite and NaN mantissas, which only doubles bring in, carry
// exponent 0; a NaN compares neither below nor above anything.
struct FloatExp {
    double mantissa = 0;
    std::int64_t exponent = 0;

    static constexpr std::int64_t kMaxExponent = std::int64_t{1} << 60;

    FloatExp() = default;
    FloatExp(double value) { *this = normalized(value, 0); }

    static FloatExp normalized(double mantissa, std::int64_t exponent) {
        const auto bits = std::bit_cast<std::uint64_t>(mantissa);
        const auto field = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
        FloatExp result;
        if (field == 0 || field == 0x7ff) {
            // Zero, subnormal, infinite or NaN: the library's frexp handles the rare case.
            int shift = 0;
            result.mantissa = std::frexp(mantissa, &shift);
            result.exponent = mantissa == 0 || !std::isfinite(mantissa) ? 0 : exponent + shift;
            return result;
        }
        result.mantissa = std::bit_cast<double>((bits & ~(std::uint64_t{0x7ff} << 52)) |
                                                (std::uint64_t{1022} << 52));
        result.exponent = exponent + field - 1022;
        return result;
    }

    // A flush to 0 of a number within the range loses less: 2^-(2^60 - 12).
    static FloatExp underflowBound() { return normalized(0.5, -kMaxExponent + 13); }

    // |exponent| <= kMaxExponent, or 0, infinite or NaN.
    bool inRange() const { return exponent >= -kMaxExponent && exponent <= kMaxExponent; }

    // The nearest double: 0 below the smallest, infinite above the largest.
    double toDouble() const {
        // Within the normal doubles a product by an exact power of two is exact.
        if (exponent >= -1021 && exponent <= 1023)
            return mantissa *
                   std::bit_cast<double>(static_cast<std::uint64_t>(1023 + exponent) << 52);
        if (exponent < -1100)
            return 0;
        if (exponent > 1100)
            return mantissa * INFINITY;
        return std::ldexp(mantissa, static_cast<int>(exponent));
    }

    // |value| >= 2^exponent, false for 0.
    bool isAbove(std::int64_t exponentBound) const {
        return mantissa != 0 && exponent > exponentBound;
    }

    friend FloatExp operator*(FloatExp a, FloatExp b) {
        return normalized(a.mantissa * b.mantissa, a.exponent + b.exponent);
    }
    friend FloatExp operator+(FloatExp a, FloatExp b) {
        if (b.mantissa == 0)
            return a;
        if (a.mantissa == 0)
            return b;
        if (a.exponent < b.exponent)
            return b + a;
        const std::int64_t shift = b.exponent - a.exponent;
        if (shift < -1000)
            return a;
        return normalized(a.mantissa + b.mantissa * scale(shift), a.exponent);
    }
    friend FloatExp operator-(FloatExp a) {
        a.mantissa = -a.mantissa;
        return a;
    }
    friend FloatExp operator-(FloatExp a, FloatExp b) { return a + -b; }

    friend bool operator<(FloatExp a, FloatExp b) { return compare(a, b) < 0; }
    friend bool operator>(FloatExp a, FloatExp b) { return compare(b, a) < 0; }

    friend FloatExp sqrt(FloatExp a) {
        // An even exponent halves exactly.
        const std::int64_t odd = a.exponent & 1;
        return normalized(std::sqrt(odd ? a.mantissa * 2 : a.mantissa), (a.exponent - odd) / 2);
    }
    friend FloatExp abs(FloatExp a) {
        a.mantissa = std::fabs(a.mantissa);
        return a;
    }
    friend bool isfinite(FloatExp a) { return std::isfinite(a.mantissa); }

  private:
    // 2^shift for -1000 <= shift <= 0, exactly.
    static double scale(std::int64_t shift) {
        return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52);
    }

    // Negative for a < b; 0 for equal or unordered (a NaN), so that neither < nor > holds.
    static int compare(FloatExp a, FloatExp b) {
        const int signA = (a.mantissa > 0) - (a.mantissa < 0);
        const int signB = (b.mantissa > 0) - (b.mantissa < 0);
        if (signA != signB || signA == 0) {
            if (std::isnan(a.mantissa) || std::isnan(b.mantissa))
                return 0;
            return signA - signB;
        }
        if (a.exponent != b.exponent) {
            if (std::isinf(a.mantissa) || std::isinf(b.mantissa))
                return (a.mantissa > b.mantissa) - (a.mantissa < b.mantissa);
            return (a.exponent > b.exponent) == (signA > 0) ? 1 : -1;
        }
        return (a.mantissa > b.mantissa) - (a.mantissa < b.mantissa);
    }
};

} // namespace fractal
