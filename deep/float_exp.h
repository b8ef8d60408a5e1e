#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace fractal {

// A double mantissa with an exponent of its own, mantissa * 2^exponent, for the differences of
// deep views that lie far below the smallest double. The mantissa is 0 or has 0.5 <= |m| < 1.
// Each operation rounds the mantissa once, as a double operation would: relative error at most
// 2^-53. A sum drops an addend smaller than 2^-1000 of the other, which is within that error too.
//
// Exponents stay within +-kMaxExponent, so that no sum of two of them overflows: a result above
// saturates to an infinite mantissa (an upper bound stays one), a result below flushes to 0,
// losing less than underflowBound(); infinite and NaN mantissas carry exponent 0 and compare as
// doubles do.
struct FloatExp {
    double mantissa = 0;
    std::int64_t exponent = 0;

    static constexpr std::int64_t kMaxExponent = std::int64_t{1} << 60;

    FloatExp() = default;
    FloatExp(double value) { *this = normalized(value, 0); }

    // Any exponent: one past the range saturates.
    static FloatExp normalized(double mantissa, std::int64_t exponent) {
        const auto bits = std::bit_cast<std::uint64_t>(mantissa);
        const auto field = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
        if (field == 0x7ff)
            return raw(mantissa, 0); // infinite or NaN
        // Past 2^62 the result is out of range whatever the mantissa's own exponent adds.
        exponent = std::clamp(exponent, -4 * kMaxExponent, 4 * kMaxExponent);
        if (field == 0) {
            // Zero or subnormal: the library's frexp handles the rare case.
            int shift = 0;
            const double fraction = std::frexp(mantissa, &shift);
            return mantissa == 0 ? raw(mantissa, 0) : inRange(fraction, exponent + shift);
        }
        return inRange(std::bit_cast<double>((bits & ~(std::uint64_t{0x7ff} << 52)) |
                                             (std::uint64_t{1022} << 52)),
                       exponent + field - 1022);
    }

    // More than every flush to 0 of a few thousand operations loses, absolutely.
    static FloatExp underflowBound() { return raw(0.5, -kMaxExponent + 13); }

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

    // |value| >= 2^exponent, false for 0; true for infinite and NaN.
    bool isAbove(std::int64_t exponentBound) const {
        return !std::isfinite(mantissa) || (mantissa != 0 && exponent > exponentBound);
    }

    friend FloatExp operator*(FloatExp a, FloatExp b) {
        return normalized(a.mantissa * b.mantissa, a.exponent + b.exponent);
    }
    friend FloatExp operator+(FloatExp a, FloatExp b) {
        if (!std::isfinite(a.mantissa) || !std::isfinite(b.mantissa))
            return raw(a.mantissa + b.mantissa, 0);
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
    // a 2^shift, exactly within the range.
    friend FloatExp ldexp(FloatExp a, std::int64_t shift) {
        if (a.mantissa == 0 || !std::isfinite(a.mantissa))
            return a;
        return inRange(a.mantissa,
                       std::clamp(a.exponent + shift, -2 * kMaxExponent, 2 * kMaxExponent));
    }
    // |(x, y)| from above: the squares, their sum and the root round four times, less than 2^-51
    // in all. Scaled to the larger component, so that no square flushes to 0 but one that is
    // nothing beside the other.
    friend FloatExp magnitudeUp(FloatExp x, FloatExp y) {
        const std::int64_t scale = x.mantissa == 0   ? y.exponent
                                   : y.mantissa == 0 ? x.exponent
                                                     : std::max(x.exponent, y.exponent);
        x = ldexp(x, -scale);
        y = ldexp(y, -scale);
        return ldexp(sqrt(x * x + y * y), scale) * FloatExp(1 + 0x1p-50);
    }
    friend FloatExp abs(FloatExp a) {
        a.mantissa = std::fabs(a.mantissa);
        return a;
    }
    friend bool isfinite(FloatExp a) { return std::isfinite(a.mantissa); }

  private:
    static FloatExp raw(double mantissa, std::int64_t exponent) {
        FloatExp result;
        result.mantissa = mantissa;
        result.exponent = exponent;
        return result;
    }
    static FloatExp inRange(double mantissa, std::int64_t exponent) {
        if (exponent > kMaxExponent)
            return raw(mantissa * INFINITY, 0);
        if (exponent < -kMaxExponent)
            return raw(mantissa * 0.0, 0);
        return raw(mantissa, exponent);
    }

    // 2^shift for -1000 <= shift <= 0, exactly.
    static double scale(std::int64_t shift) {
        return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52);
    }

    // Negative for a < b; 0 for equal or unordered (a NaN), so that neither < nor > holds.
    static int compare(FloatExp a, FloatExp b) {
        if (std::isnan(a.mantissa) || std::isnan(b.mantissa))
            return 0;
        if (std::isinf(a.mantissa) || std::isinf(b.mantissa))
            return (a.mantissa > b.mantissa) - (a.mantissa < b.mantissa);
        const int signA = (a.mantissa > 0) - (a.mantissa < 0);
        const int signB = (b.mantissa > 0) - (b.mantissa < 0);
        if (signA != signB || signA == 0)
            return signA - signB;
        if (a.exponent != b.exponent)
            return (a.exponent > b.exponent) == (signA > 0) ? 1 : -1;
        return (a.mantissa > b.mantissa) - (a.mantissa < b.mantissa);
    }
};

} // namespace fractal
