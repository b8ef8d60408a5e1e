#pragma once

// <cmath> before <gmpxx.h>: after gmpxx's sqrt template, GCC calls the library for std::sqrt
// instead of using the instruction, in every step of the deep passes.
#include <cmath>
#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fractal {

// An exact decimal number, mantissa * 10^exponent. Views in deep mode are made of these, so that
// zooms by fractions of 500 and 400 pixels never round.
class Decimal {
  public:
    Decimal() = default;
    explicit Decimal(long value);

    // mantissa * 10^exponent, whatever its size: arithmetic may pass the limits, readers may not.
    Decimal(mpz_class mantissa, std::int64_t exponent);

    // Digits with an optional sign, decimal point and exponent ("-1.5e-300", ".5", "7.").
    // Anything else raises kNotADecimal; a number not inRange says which limit it passes, before
    // any arithmetic on its digits.
    static Decimal parse(std::string_view text);

    // The shortest text parse reads back as the same number: positional notation while that
    // adds few zeros, else one digit before the point and an exponent.
    std::string text() const;

    const mpz_class& mantissa() const { return mantissa_; }
    std::int64_t exponent() const { return exponent_; }
    int sign() const { return sgn(mantissa_); }

    // The exact value as a fraction.
    mpq_class rational() const;

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, long factor);
    // Exact division by a divisor of a power of ten (2^a 5^b); others raise std::invalid_argument.
    Decimal dividedBy(long divisor) const;

    friend bool operator==(const Decimal& a, const Decimal& b) = default;
    friend bool operator<(const Decimal& a, const Decimal& b) { return compare(a, b) < 0; }
    friend bool operator>(const Decimal& a, const Decimal& b) { return compare(a, b) > 0; }
    friend bool operator<=(const Decimal& a, const Decimal& b) { return compare(a, b) <= 0; }

    // The one depth rule, for every number deep mode reads or prints: below 10^kMaxExponent in
    // size, with no digit finer than 10^-kMaxExponent. Deeper views would not fit in memory.
    static constexpr std::int64_t kMaxExponent = 1000000;
    bool inRange() const;

  private:
    static int compare(const Decimal& a, const Decimal& b);
    // Trailing zeros of the mantissa move into the exponent, so that equal numbers compare equal.
    void normalize();

    mpz_class mantissa_ = 0;
    std::int64_t exponent_ = 0;
};

// The multiple of 10^exponent nearest to value, half away from zero.
Decimal roundedToPower(const mpq_class& value, long exponent);

} // namespace fractal
