#include "deep/decimal.h"

#include "deep/deep_error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace fractal {

namespace {

// Positional notation while it needs at most this many zeros besides the digits.
constexpr std::int64_t kMaxPaddingZeros = 20;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// base^exponent. Near the depth limit each has a million digits and takes milliseconds, and a
// view's few exponents come again for every pixel: the last ones made are kept, on each thread.
mpz_class powerOf(unsigned long base, std::uint64_t exponent) {
    constexpr std::uint64_t kKeptFrom = 4096;
    struct Kept {
        unsigned long base = 0;
        std::uint64_t exponent = 0;
        mpz_class power;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local std::size_t next = 0;
    if (exponent >= kKeptFrom)
        for (const Kept& k : kept)
            if (k.base == base && k.exponent == exponent)
                return k.power;
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), base, static_cast<unsigned long>(exponent));
    if (exponent >= kKeptFrom) {
        kept[next] = {base, exponent, power};
        next = (next + 1) % kept.size();
    }
    return power;
}

mpz_class powerOfTen(std::int64_t exponent) {
    return powerOf(10, static_cast<std::uint64_t>(exponent));
}

// The exponent after 'e'. One far past the limits is kept just past them, where the range check
// that follows names the fault, and adding the digits' shift cannot overflow.
std::int64_t readExponent(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at == text.size())
        throw Error(kNotADecimal);
    constexpr std::int64_t kFarOut = 4 * Decimal::kMaxExponent;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (!isDigit(text[at]))
            throw Error(kNotADecimal);
        value = std::min(kFarOut, value * 10 + (text[at] - '0'));
    }
    return negative ? -value : value;
}

// The digits of a number as typed: without leading zeros, the trailing ones counted into the
// exponent, so that a run of zeros costs one pass over the text, never arithmetic.
struct TypedDigits {
    std::string_view digits; // no leading or trailing zero; empty for 0
    std::int64_t exponent;   // of the last digit
};

// The limits of Decimal::inRange, on the digits as typed, before any arithmetic on them.
void checkRange(const TypedDigits& typed) {
    const auto length = static_cast<std::int64_t>(typed.digits.size());
    if (length > 2 * Decimal::kMaxExponent)
        throw Error(tooManyDigits(2 * Decimal::kMaxExponent));
    if (typed.exponent + length > Decimal::kMaxExponent)
        throw Error(decimalTooLarge(Decimal::kMaxExponent));
    if (typed.exponent < -Decimal::kMaxExponent)
        throw Error(decimalTooFine(Decimal::kMaxExponent));
}

} // namespace

Decimal::Decimal(long value) : mantissa_(value) {
    normalize();
}

Decimal::Decimal(mpz_class mantissa, std::int64_t exponent)
    : mantissa_(std::move(mantissa)), exponent_(exponent) {
    normalize();
}

void Decimal::normalize() {
    if (mantissa_ == 0) {
        exponent_ = 0;
        return;
    }
    const mp_bitcnt_t twos = mpz_scan1(mantissa_.get_mpz_t(), 0);
    if (twos == 0 || !mpz_divisible_ui_p(mantissa_.get_mpz_t(), 5))
        return;
    // The fives counted by GMP's removal, which divides by repeated squares: a run of a million
    // zeros costs a few multiplications of the whole number, not a million divisions.
    mpz_class odd;
    mpz_tdiv_q_2exp(odd.get_mpz_t(), mantissa_.get_mpz_t(), twos);
    mpz_class rest;
    const mp_bitcnt_t fives =
        mpz_remove(rest.get_mpz_t(), odd.get_mpz_t(), mpz_class(5).get_mpz_t());
    const auto zeros = static_cast<std::int64_t>(std::min(twos, fives));
    mpz_divexact(mantissa_.get_mpz_t(), mantissa_.get_mpz_t(), powerOfTen(zeros).get_mpz_t());
    exponent_ += zeros;
}

bool Decimal::inRange() const {
    if (mantissa_ == 0)
        return true;
    if (exponent_ < -kMaxExponent)
        return false;
    // sizeinbase counts the digits, or one more: the exact count only matters at the very limit.
    const auto length = static_cast<std::int64_t>(mpz_sizeinbase(mantissa_.get_mpz_t(), 10));
    if (exponent_ + length - 1 > kMaxExponent)
        return false;
    return exponent_ + length <= kMaxExponent ||
           mpz_cmpabs(mantissa_.get_mpz_t(), powerOfTen(kMaxExponent - exponent_).get_mpz_t()) < 0;
}

Decimal Decimal::parse(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const std::size_t start = at;
    std::size_t point = std::string_view::npos;
    for (; at < text.size() && (isDigit(text[at]) || (text[at] == '.' && point == text.npos)); ++at)
        if (text[at] == '.')
            point = at;
    const std::string_view number = text.substr(start, at - start);
    if (number.size() == (point == text.npos ? 0u : 1u))
        throw Error(kNotADecimal);
    std::int64_t exponent = 0;
    if (at < text.size()) {
        if (text[at] != 'e' && text[at] != 'E')
            throw Error(kNotADecimal);
        exponent = readExponent(text.substr(at + 1));
    }
    std::string digits;
    const std::size_t pointAt = point == text.npos ? number.size() : point - start;
    digits.reserve(number.size());
    digits.append(number.substr(0, pointAt));
    if (pointAt < number.size())
        digits.append(number.substr(pointAt + 1));
    exponent -= static_cast<std::int64_t>(digits.size() - pointAt); // the fraction's digits
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return Decimal();
    const std::size_t last = digits.find_last_not_of('0');
    const TypedDigits typed{std::string_view(digits).substr(first, last + 1 - first),
                            exponent + static_cast<std::int64_t>(digits.size() - 1 - last)};
    checkRange(typed);
    Decimal value;
    value.mantissa_ = mpz_class(std::string(typed.digits), 10);
    value.exponent_ = typed.exponent;
    if (negative)
        value.mantissa_ = -value.mantissa_;
    return value;
}

std::string Decimal::text() const {
    if (mantissa_ == 0)
        return "0";
    const std::string digits = mpz_class(abs(mantissa_)).get_str();
    const auto length = static_cast<std::int64_t>(digits.size());
    // Decides the notation: 123e-2 has pointAt 1 and prints "1.23", 5e-3 has -2 and prints
    // "0.005", and 12e21 needs more than 20 zeros and prints "1.2e22".
    const std::int64_t pointAt = length + exponent_; // digits before the point
    // Appended piece by piece: GCC 12 warns falsely about chains of string sums.
    std::string text = mantissa_ < 0 ? "-" : "";
    if (exponent_ >= 0 && exponent_ <= kMaxPaddingZeros) {
        text.append(digits).append(static_cast<std::size_t>(exponent_), '0');
    } else if (exponent_ < 0 && pointAt > 0) {
        text.append(digits, 0, pointAt).append(".").append(digits, pointAt);
    } else if (exponent_ < 0 && -pointAt <= kMaxPaddingZeros) {
        text.append("0.").append(static_cast<std::size_t>(-pointAt), '0').append(digits);
    } else {
        text.append(digits, 0, 1);
        if (length > 1)
            text.append(".").append(digits, 1);
        text.append("e").append(std::to_string(pointAt - 1));
    }
    return text;
}

// A normalized mantissa has no factor 10, so over 10^n its common factor with the denominator is
// a power of 2 or of 5 alone: found by counting, without the gcd of two numbers of millions of
// digits that canonicalizing would take.
mpq_class Decimal::rational() const {
    mpq_class value;
    if (exponent_ >= 0) {
        value.get_num() = mantissa_ * powerOfTen(exponent_);
        return value;
    }
    const auto n = static_cast<mp_bitcnt_t>(-exponent_);
    mpz_class& numerator = value.get_num();
    mpz_class& denominator = value.get_den();
    mpz_class fives = powerOf(5, n);
    const mp_bitcnt_t twos = mantissa_ == 0 ? 0 : std::min(mpz_scan1(mantissa_.get_mpz_t(), 0), n);
    mpz_tdiv_q_2exp(numerator.get_mpz_t(), mantissa_.get_mpz_t(), twos);
    if (twos == 0 && mantissa_ != 0) {
        mpz_class rest;
        const mp_bitcnt_t common = std::min(
            mpz_remove(rest.get_mpz_t(), numerator.get_mpz_t(), mpz_class(5).get_mpz_t()), n);
        const mpz_class power = powerOf(5, common);
        mpz_divexact(numerator.get_mpz_t(), numerator.get_mpz_t(), power.get_mpz_t());
        mpz_divexact(fives.get_mpz_t(), fives.get_mpz_t(), power.get_mpz_t());
    }
    mpz_mul_2exp(denominator.get_mpz_t(), fives.get_mpz_t(), n - twos);
    if (mantissa_ == 0)
        denominator = 1;
    return value;
}

namespace {

// Both mantissas over the smaller exponent.
std::pair<mpz_class, mpz_class> aligned(const mpz_class& a, std::int64_t aExponent,
                                        const mpz_class& b, std::int64_t bExponent) {
    // The mantissa with the larger exponent is multiplied up, so both stay integers: 15e1 and 2e-1
    // become 1500 and 2, over 10^-1.
    if (aExponent >= bExponent)
        return {a * powerOfTen(aExponent - bExponent), b};
    return {a, b * powerOfTen(bExponent - aExponent)};
}

} // namespace

Decimal operator+(const Decimal& a, const Decimal& b) {
    auto [x, y] = aligned(a.mantissa_, a.exponent_, b.mantissa_, b.exponent_);
    // The sum may end in new zeros, as 5e-1 + 5e-1 = 10e-1; the constructor turns that into 1e0.
    return Decimal(x + y, std::min(a.exponent_, b.exponent_));
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    auto [x, y] = aligned(a.mantissa_, a.exponent_, b.mantissa_, b.exponent_);
    return Decimal(x - y, std::min(a.exponent_, b.exponent_));
}

Decimal operator*(const Decimal& a, long factor) {
    return Decimal(a.mantissa_ * factor, a.exponent_);
}

Decimal Decimal::dividedBy(long divisor) const {
    // divisor divides 10^k: multiply by 10^k / divisor and shift the point k places.
    if (divisor == 0)
        throw std::invalid_argument("division by zero");
    long rest = std::labs(divisor);
    int k = 0;
    mpz_class cofactor = 1;
    // Tens go first, so at most one of the next two loops runs. For 3 / 400, two tens leave 4, two
    // halvings make the cofactor 25 and k 4, and the result is 75e-4.
    while (rest % 10 == 0) {
        rest /= 10;
        ++k;
    }
    while (rest % 2 == 0) {
        rest /= 2;
        cofactor *= 5;
        ++k;
    }
    while (rest % 5 == 0) {
        rest /= 5;
        cofactor *= 2;
        ++k;
    }
    // Another prime factor, such as 3, would give a quotient without a finite decimal form.
    if (rest != 1)
        throw std::invalid_argument("not a divisor of a power of ten");
    mpz_class mantissa = mantissa_ * cofactor;
    if (divisor < 0)
        mantissa = -mantissa;
    return Decimal(mantissa, exponent_ - k);
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
    // Different signs settle the order without aligning, which can build very long integers when
    // the exponents lie far apart.
    if (a.sign() != b.sign())
        return a.sign() < b.sign() ? -1 : 1;
    auto [x, y] = aligned(a.mantissa_, a.exponent_, b.mantissa_, b.exponent_);
    return cmp(x, y);
}

Decimal roundedToPower(const mpq_class& value, long exponent) {
    const mpz_class power =
        powerOf(10, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent));
    mpq_class scaled = abs(value);
    if (exponent < 0)
        scaled *= power;
    else
        scaled /= power;
    mpz_class rounded = scaled.get_num() * 2 + scaled.get_den();
    mpz_fdiv_q(rounded.get_mpz_t(), rounded.get_mpz_t(),
               mpz_class(scaled.get_den() * 2).get_mpz_t());
    if (sgn(value) < 0)
        rounded = -rounded;
    return Decimal(rounded, exponent);
}

} // namespace fractal
