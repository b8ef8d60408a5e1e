#pragma once

// The x87 unit's extended arithmetic from integer arithmetic alone, for processors without it.
// A value is a 64-bit mantissa and an exponent; every operation rounds its exact result to 64
// bits, ties to even, as the x87 unit does with its default control word, and a value converts
// to double or to an integer with one rounding, subnormal doubles and overflow included.
//
// The exponent is an int, wider than the x87 unit's 15 bits: the engine's values all come from
// doubles and integers through a few operations, so they never come near the x87 unit's own
// limits, where the two would part.
#include <bit>
#include <climits>
#include <cstdint>
#include <limits>
#include <utility>

// The operations are small enough to inline and the step is made of them; the rare special
// operands take a call.
#define FRACTAL_HOT __attribute__((always_inline)) inline
#define FRACTAL_COLD __attribute__((noinline, cold))

namespace fractal {

class PortableExtended {
  public:
    PortableExtended() = default;

    FRACTAL_HOT PortableExtended(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        sign_ = static_cast<unsigned>(bits >> 63);
        const auto field = static_cast<int>(bits >> 52 & 0x7ff);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (field == 0x7ff) {
            exponent_ = kSpecial;
            mantissa_ = fraction == 0 ? 0 : 1;
        } else if (field != 0) {
            mantissa_ = (fraction | std::uint64_t{1} << 52) << 11;
            exponent_ = field - 1075 - 11;
        } else if (fraction != 0) { // subnormal
            const int shift = std::countl_zero(fraction);
            mantissa_ = fraction << shift;
            exponent_ = -1074 - shift;
        }
    }

    PortableExtended(std::int64_t value)
        : PortableExtended(fromParts(value < 0,
                                     value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                               : static_cast<std::uint64_t>(value),
                                     0)) {}
    PortableExtended(int value) : PortableExtended(std::int64_t{value}) {}

    // Rounded to the nearest double, ties to even: subnormal when small, infinite past DBL_MAX.
    FRACTAL_HOT explicit operator double() const {
        const std::uint64_t signBit = std::uint64_t{sign_} << 63;
        if (!finiteNonzero()) {
            if (exponent_ != kSpecial)
                return std::bit_cast<double>(signBit);
            const std::uint64_t nan = mantissa_ != 0 ? std::uint64_t{1} << 51 : 0;
            return std::bit_cast<double>(signBit | std::uint64_t{0x7ff} << 52 | nan);
        }
        const int top = exponent_ + 63; // the exponent of the leading bit
        if (top > 1023)
            return std::bit_cast<double>(signBit | std::uint64_t{0x7ff} << 52);
        const int dropped = top >= -1022 ? 11 : 11 + (-1022 - top);
        const std::uint64_t kept = roundedShift(mantissa_, dropped);
        // A carry out of the mantissa lands in the exponent field, up to infinity, as it should.
        const std::uint64_t field = top >= -1022 ? static_cast<std::uint64_t>(top + 1022) : 0;
        return std::bit_cast<double>(signBit | ((field << 52) + kept));
    }

    // Rounded to the nearest integer, ties to even; out of range gives INT64_MIN, as the x87
    // unit's integer indefinite.
    std::int64_t roundToInteger() const {
        if (!finiteNonzero())
            return exponent_ == kSpecial ? INT64_MIN : 0;
        if (exponent_ >= 0)
            return INT64_MIN;
        const std::uint64_t magnitude = roundedShift(mantissa_, -exponent_);
        if (magnitude >> 63)
            return INT64_MIN;
        const auto value = static_cast<std::int64_t>(magnitude);
        return sign_ ? -value : value;
    }

    friend FRACTAL_HOT PortableExtended operator-(PortableExtended value) {
        value.sign_ ^= 1;
        return value;
    }

    friend FRACTAL_HOT PortableExtended operator*(PortableExtended a, PortableExtended b) {
        if (!(a.mantissa_ & b.mantissa_ & std::uint64_t{1} << 63)) [[unlikely]]
            return multiplySpecial(a, b);
        // Two mantissas with their top bits set make 127 or 128 bits: at most one shift.
        Wide product = Wide{a.mantissa_} * b.mantissa_;
        const auto shift = static_cast<int>(1 - (product >> 127));
        product += product & (0 - Wide(shift)); // doubled, or not
        PortableExtended result;
        result.sign_ = a.sign_ ^ b.sign_;
        result.exponent_ = a.exponent_ + b.exponent_ + 64 - shift;
        result.mantissa_ = static_cast<std::uint64_t>(product >> 64);
        return result.rounded(static_cast<std::uint64_t>(product));
    }

    friend FRACTAL_HOT PortableExtended operator+(PortableExtended a, PortableExtended b) {
        if (!(a.mantissa_ & b.mantissa_ & std::uint64_t{1} << 63)) [[unlikely]]
            return addSpecial(a, b);
        // The larger magnitude first. A branch, not selects: predicted, it lets the processor
        // go on without waiting for the comparison.
        if (magnitudeBelow(a, b))
            std::swap(a, b);
        const std::uint64_t big = a.mantissa_, small = b.mantissa_;
        const int exponent = a.exponent_;
        const unsigned sign = a.sign_;
        const int distance = exponent - b.exponent_;
        // The big mantissa at bits 126..63 leaves a bit for the carry and 63 below for the small
        // one's tail; bits shifted out beyond those only tell that something was there.
        Wide low = 1;
        if (distance < 127) [[likely]] {
            low = (Wide{small} << 63) >> distance;
            const int lost = distance - 63;
            if (lost > 0 && (small & ((std::uint64_t{1} << lost) - 1)) != 0)
                low |= 1;
        }
        const Wide sum = a.sign_ == b.sign_ ? (Wide{big} << 63) + low : (Wide{big} << 63) - low;
        if (sum == 0) [[unlikely]] // x + (-x) is +0 when rounding to nearest
            return {};
        return normalizeRound(sign, sum, exponent - 63);
    }

    friend FRACTAL_HOT PortableExtended operator-(PortableExtended a, PortableExtended b) {
        return a + -b;
    }

    friend PortableExtended operator/(PortableExtended a, PortableExtended b) {
        if (!(a.finiteNonzero() && b.finiteNonzero())) [[unlikely]]
            return divideSpecial(a, b);
        const Wide numerator = Wide{a.mantissa_} << 64;
        const Wide quotient = numerator / b.mantissa_;
        const auto remainder = static_cast<std::uint64_t>(numerator % b.mantissa_);
        const int exponent = a.exponent_ - b.exponent_ - 64;
        // The quotient has 64 or 65 bits. With 64, the remainder holds the rounding bits:
        // twice it against the divisor says below, at or above the halfway point.
        if (quotient >> 64)
            return normalizeRound(a.sign_ ^ b.sign_, quotient << 63 | Wide{remainder != 0},
                                  exponent - 63);
        const Wide twice = Wide{remainder} << 1;
        const Wide tail = twice < b.mantissa_    ? Wide{remainder != 0}
                          : twice == b.mantissa_ ? Wide{1} << 63
                                                 : Wide{1} << 63 | 1;
        return normalizeRound(a.sign_ ^ b.sign_, quotient << 64 | tail, exponent - 64);
    }

    friend PortableExtended sqrt(PortableExtended a) {
        if (!a.finiteNonzero() || a.sign_) [[unlikely]] {
            if (a.isNan() || a.isZero() || (a.isInfinite() && !a.sign_))
                return a; // sqrt(-0) is -0
            return nan();
        }
        // The radicand as an integer of 127 or 128 bits with an even exponent below it; its
        // root has 64 bits, and rounds up exactly when the remainder exceeds the root (a root
        // never lies halfway between two integers).
        const int shift = (a.exponent_ & 1) ? 63 : 64;
        const Wide radicand = Wide{a.mantissa_} << shift;
        const std::uint64_t root = integerRoot(radicand);
        const Wide remainder = radicand - Wide{root} * root;
        PortableExtended result;
        result.exponent_ = (a.exponent_ - shift) / 2;
        result.mantissa_ = root;
        constexpr std::uint64_t kAboveHalf = std::uint64_t{1} << 63 | 1;
        return result.rounded(remainder > root ? kAboveHalf : 0);
    }

    friend bool operator<=(const PortableExtended& a, const PortableExtended& b) {
        return !a.isNan() && !b.isNan() && compare(a, b) <= 0;
    }
    friend bool operator<(const PortableExtended& a, const PortableExtended& b) {
        return !a.isNan() && !b.isNan() && compare(a, b) < 0;
    }
    friend bool operator==(const PortableExtended& a, const PortableExtended& b) {
        return !a.isNan() && !b.isNan() && compare(a, b) == 0;
    }

    // The parts, for tests that compare them with an x87 register: zero mantissa for a zero
    // or an infinity, value = (-1)^sign * mantissa * 2^exponent otherwise.
    unsigned sign() const { return sign_; }
    std::uint64_t mantissa() const { return mantissa_; }
    int exponent() const { return exponent_; }
    bool isNan() const { return exponent_ == kSpecial && mantissa_ != 0; }
    bool isInfinite() const { return exponent_ == kSpecial && mantissa_ == 0; }

    static PortableExtended fromParts(unsigned sign, std::uint64_t mantissa, int exponent) {
        PortableExtended value;
        value.sign_ = sign;
        if (mantissa != 0) {
            const int shift = std::countl_zero(mantissa);
            value.mantissa_ = mantissa << shift;
            value.exponent_ = exponent - shift;
        }
        return value;
    }

  private:
    using Wide = unsigned __int128;

    // Infinities and NaNs; a NaN has mantissa 1, an infinity 0, so neither has the top bit.
    static constexpr int kSpecial = INT_MAX;

    static PortableExtended nan() {
        PortableExtended value;
        value.exponent_ = kSpecial;
        value.mantissa_ = 1;
        return value;
    }
    static PortableExtended infinity(unsigned sign) {
        PortableExtended value;
        value.exponent_ = kSpecial;
        value.sign_ = sign;
        return value;
    }
    static PortableExtended zero(unsigned sign) {
        PortableExtended value;
        value.sign_ = sign;
        return value;
    }

    // Only these have the mantissa's top bit.
    bool finiteNonzero() const { return mantissa_ >> 63; }
    bool isZero() const { return mantissa_ == 0 && exponent_ != kSpecial; }

    // m shifted right by `count` bits, rounded to nearest, ties to even.
    FRACTAL_HOT static std::uint64_t roundedShift(std::uint64_t m, int count) {
        if (count > 64)
            return 0;
        const std::uint64_t kept = count == 64 ? 0 : m >> count;
        const std::uint64_t rest = count == 0 ? 0 : m << (64 - count);
        return kept + roundsUp(kept, rest);
    }

    // 1 when `kept` followed by the bits of `rest` rounds up to nearest, ties to even.
    FRACTAL_HOT static std::uint64_t roundsUp(std::uint64_t kept, std::uint64_t rest) {
        return (rest >> 63) & (static_cast<std::uint64_t>((rest << 1) != 0) | kept);
    }

    // The nonzero value bits * 2^exponent rounded to 64 bits.
    FRACTAL_HOT static PortableExtended normalizeRound(unsigned sign, Wide bits, int exponent) {
        // In 64-bit halves: the top half is zero only after a cancellation of 64 bits or more.
        auto high = static_cast<std::uint64_t>(bits >> 64);
        auto low = static_cast<std::uint64_t>(bits);
        if (high == 0) [[unlikely]] {
            high = low;
            low = 0;
            exponent -= 64;
        }
        const int shift = __builtin_clzll(high); // high is not zero: no check needed
        PortableExtended result;
        result.sign_ = sign;
        result.exponent_ = exponent + 64 - shift;
        result.mantissa_ = high << shift | (low >> 1 >> (63 - shift));
        return result.rounded(low << shift);
    }

    // This value with the bits of `rest` below its mantissa, rounded to nearest, ties to even.
    FRACTAL_HOT PortableExtended rounded(std::uint64_t rest) const {
        PortableExtended result = *this;
        result.mantissa_ += roundsUp(mantissa_, rest);
        if (result.mantissa_ == 0) [[unlikely]] { // carried out of the top
            result.mantissa_ = std::uint64_t{1} << 63;
            ++result.exponent_;
        }
        return result;
    }

    FRACTAL_HOT static bool magnitudeBelow(const PortableExtended& a, const PortableExtended& b) {
        return a.exponent_ < b.exponent_ ||
               (a.exponent_ == b.exponent_ && a.mantissa_ < b.mantissa_);
    }

    // -1, 0 or 1 as a is below, equal to or above b; neither is a NaN.
    static int compare(const PortableExtended& a, const PortableExtended& b) {
        if (a.isZero() && b.isZero())
            return 0;
        if (a.sign_ != b.sign_)
            return a.sign_ ? -1 : 1;
        int order = 0;
        if (a.isZero() || b.isZero())
            order = a.isZero() ? -1 : 1;
        else if (a.exponent_ != b.exponent_)
            order = a.exponent_ < b.exponent_ ? -1 : 1; // infinities have the largest
        else if (a.mantissa_ != b.mantissa_)
            order = a.mantissa_ < b.mantissa_ ? -1 : 1;
        return a.sign_ ? -order : order;
    }

    FRACTAL_COLD static PortableExtended multiplySpecial(PortableExtended a, PortableExtended b) {
        const unsigned sign = a.sign_ ^ b.sign_;
        if (a.isNan() || b.isNan() || (a.isInfinite() && b.isZero()) ||
            (a.isZero() && b.isInfinite()))
            return nan();
        if (a.isInfinite() || b.isInfinite())
            return infinity(sign);
        return zero(sign);
    }

    FRACTAL_COLD static PortableExtended addSpecial(PortableExtended a, PortableExtended b) {
        if (a.isNan() || b.isNan() || (a.isInfinite() && b.isInfinite() && a.sign_ != b.sign_))
            return nan();
        if (a.isInfinite())
            return a;
        if (b.isInfinite())
            return b;
        if (a.isZero() && b.isZero())
            return zero(a.sign_ & b.sign_);
        return a.isZero() ? b : a;
    }

    FRACTAL_COLD static PortableExtended divideSpecial(PortableExtended a, PortableExtended b) {
        const unsigned sign = a.sign_ ^ b.sign_;
        if (a.isNan() || b.isNan() || (a.isZero() && b.isZero()) ||
            (a.isInfinite() && b.isInfinite()))
            return nan();
        if (a.isInfinite() || b.isZero())
            return infinity(sign);
        return zero(sign);
    }

    // floor(sqrt(n)) for n of 127 or 128 bits: a double's root is within a few units of it
    // after one Newton step, and the last corrections are exact.
    static std::uint64_t integerRoot(Wide n) {
        const double approximate = __builtin_sqrt(static_cast<double>(n));
        Wide root = approximate >= 18446744073709551615.0
                        ? Wide{UINT64_MAX}
                        : Wide{static_cast<std::uint64_t>(approximate)};
        root = (root + n / root) / 2;
        if (root > UINT64_MAX)
            root = UINT64_MAX;
        while (root * root > n)
            --root;
        while (root < UINT64_MAX && (root + 1) * (root + 1) <= n)
            ++root;
        return static_cast<std::uint64_t>(root);
    }

    std::uint64_t mantissa_ = 0;
    int exponent_ = 0;
    unsigned sign_ = 0;
};

} // namespace fractal

#undef FRACTAL_HOT
#undef FRACTAL_COLD
