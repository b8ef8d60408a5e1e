#include "deep/float_exp.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace fractal;

namespace {

constexpr std::int64_t kMax = FloatExp::kMaxExponent;

// A 53-bit MPFR number with MPFR's widest exponents, which hold every FloatExp and the results
// past its range.
class Exact {
  public:
    Exact() {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        mpfr_init2(value_, 53);
    }
    explicit Exact(FloatExp x) : Exact() {
        mpfr_set_d(value_, x.mantissa, MPFR_RNDN);
        if (std::isfinite(x.mantissa))
            mpfr_mul_2si(value_, value_, x.exponent, MPFR_RNDN);
    }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    ~Exact() { mpfr_clear(value_); }
    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

  private:
    mpfr_t value_;
};

std::string text(FloatExp x) {
    return std::to_string(x.mantissa) + " * 2^" + std::to_string(x.exponent);
}

// The FloatExp holding the correctly rounded result: equal within the range; past it infinite
// above and 0 below, with the result's sign.
void expectRounded(FloatExp result, const Exact& exact, const std::string& what) {
    if (mpfr_nan_p(exact.get())) {
        EXPECT_TRUE(std::isnan(result.mantissa)) << what << ": " << text(result);
        return;
    }
    const int sign = mpfr_sgn(exact.get());
    const bool negative = mpfr_signbit(exact.get()) != 0;
    if (mpfr_inf_p(exact.get()) || (sign != 0 && mpfr_get_exp(exact.get()) > kMax)) {
        EXPECT_TRUE(std::isinf(result.mantissa)) << what << ": " << text(result);
        EXPECT_EQ(std::signbit(result.mantissa), negative) << what;
        EXPECT_EQ(result.exponent, 0) << what;
        return;
    }
    if (sign == 0 || mpfr_get_exp(exact.get()) < -kMax) {
        EXPECT_EQ(result.mantissa, 0) << what << ": " << text(result);
        EXPECT_EQ(result.exponent, 0) << what;
        // A flush loses less than the bound every step adds for it.
        EXPECT_LT(mpfr_cmpabs(exact.get(), Exact(FloatExp::underflowBound()).get()), 0) << what;
        return;
    }
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, exact.get(), MPFR_RNDN);
    EXPECT_EQ(result.mantissa, mantissa) << what << ": " << text(result);
    EXPECT_EQ(result.exponent, exponent) << what << ": " << text(result);
}

// Operands at every edge that matters: zero, the doubles' range and its subnormals, the switch
// between doubles and FloatExp near 2^-400 and 2^-450, the middle of the range, where a product
// reaches an end, and the ends themselves.
std::vector<FloatExp> operands() {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.5, 1);
    std::vector<std::int64_t> exponents = {0, 1, -1, -400, -450, -1021, -1022, -1074, 1024};
    for (const std::int64_t edge : {kMax, kMax / 2, kMax - 1100})
        for (const std::int64_t near : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1},
                                        std::int64_t{-60}, std::int64_t{-1001}})
            for (const int sign : {1, -1})
                exponents.push_back(sign * (edge + near));
    std::uniform_int_distribution<std::int64_t> anywhere(-kMax, kMax);
    for (int k = 0; k < 8; ++k)
        exponents.push_back(anywhere(random));
    std::vector<FloatExp> values = {FloatExp(0), FloatExp(0.5), FloatExp(-0.75)};
    for (const std::int64_t exponent : exponents)
        for (int k = 0; k < 2; ++k) {
            const double mantissa = k == 0 ? 0.5 : unit(random);
            values.push_back(FloatExp::normalized(random() % 2 ? mantissa : -mantissa, exponent));
        }
    return values;
}

TEST(FloatExpArithmetic, EveryOperationRoundsAsMpfrDoesAndSaturatesPastTheRange) {
    const std::vector<FloatExp> values = operands();
    for (const FloatExp& a : values) {
        Exact absolute;
        mpfr_abs(absolute.get(), Exact(a).get(), MPFR_RNDN);
        expectRounded(abs(a), absolute, "abs " + text(a));
        Exact negated;
        mpfr_neg(negated.get(), Exact(a).get(), MPFR_RNDN);
        expectRounded(-a, negated, "negation " + text(a));
        Exact root;
        mpfr_sqrt(root.get(), Exact(abs(a)).get(), MPFR_RNDN);
        expectRounded(sqrt(abs(a)), root, "sqrt " + text(a));
        EXPECT_EQ(isfinite(a), mpfr_number_p(Exact(a).get()) != 0) << text(a);
        for (const std::int64_t bound :
             {std::int64_t{-400}, std::int64_t{0}, a.exponent - 1, a.exponent}) {
            Exact power;
            mpfr_set_ui_2exp(power.get(), 1, bound, MPFR_RNDN);
            const bool above = a.mantissa != 0 && mpfr_cmpabs(Exact(a).get(), power.get()) >= 0;
            EXPECT_EQ(a.isAbove(bound), above) << text(a) << " above 2^" << bound;
        }
        for (const FloatExp& b : values) {
            const std::string pair = text(a) + ", " + text(b);
            Exact product, sum, difference;
            mpfr_mul(product.get(), Exact(a).get(), Exact(b).get(), MPFR_RNDN);
            mpfr_add(sum.get(), Exact(a).get(), Exact(b).get(), MPFR_RNDN);
            mpfr_sub(difference.get(), Exact(a).get(), Exact(b).get(), MPFR_RNDN);
            expectRounded(a * b, product, "product " + pair);
            expectRounded(a + b, sum, "sum " + pair);
            expectRounded(a - b, difference, "difference " + pair);
            const int order = mpfr_cmp(Exact(a).get(), Exact(b).get());
            EXPECT_EQ(a < b, order < 0) << pair;
            EXPECT_EQ(a > b, order > 0) << pair;
        }
    }
}

// Into doubles and back: the nearest double, subnormals and overflow included, and every double
// exactly as a FloatExp.
TEST(FloatExpArithmetic, ToAndFromDoublesRoundsToTheNearestDouble) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0.5, 1);
    for (std::int64_t exponent = -1140; exponent <= 1040; ++exponent)
        for (int k = 0; k < 3; ++k) {
            const double mantissa = k == 0 ? 0.5 : k == 1 ? 1 - 0x1p-53 : -unit(random);
            const FloatExp x = FloatExp::normalized(mantissa, exponent);
            const Exact exact(x);
            // mpfr_get_d rounds to the double format, its subnormals included.
            const double nearest = mpfr_get_d(exact.get(), MPFR_RNDN);
            EXPECT_EQ(x.toDouble(), nearest) << text(x);
            if (std::isfinite(nearest)) {
                EXPECT_EQ(mpfr_cmp_d(Exact(FloatExp(nearest)).get(), nearest), 0) << text(x);
            }
        }
    for (const double special : {INFINITY, -INFINITY}) {
        const FloatExp x(special);
        EXPECT_EQ(x.toDouble(), special);
        EXPECT_FALSE(isfinite(x));
        EXPECT_EQ(x.exponent, 0);
    }
    EXPECT_TRUE(std::isnan(FloatExp(NAN).toDouble()));
}

// Past the range: an upper bound that keeps growing stays infinite, one that keeps shrinking
// reaches 0 only through flushes the bound's underflow term covers, and neither wraps.
TEST(FloatExpArithmetic, RepeatedSquaringSaturatesRatherThanWrapping) {
    FloatExp large = FloatExp::normalized(0.75, 1000), small = FloatExp::normalized(0.75, -1000);
    for (int k = 0; k < 70; ++k) {
        large = large * large;
        small = small * small;
        EXPECT_FALSE(large < FloatExp(1)) << k;
        EXPECT_FALSE(FloatExp(1) < small) << k;
    }
    EXPECT_TRUE(std::isinf(large.mantissa));
    EXPECT_GT(large.mantissa, 0);
    EXPECT_EQ(small.mantissa, 0);
    EXPECT_TRUE(FloatExp::normalized(0.5, kMax) < large);
    EXPECT_TRUE(FloatExp::normalized(0.5, kMax + 1).mantissa == INFINITY);
    EXPECT_EQ(FloatExp::normalized(0.5, INT64_MAX).mantissa, INFINITY);
    EXPECT_EQ(FloatExp::normalized(-0.5, INT64_MIN).mantissa, 0);
    // A NaN is unordered, so that no bound compares as settled.
    const FloatExp nan(NAN);
    EXPECT_FALSE(nan < FloatExp(1));
    EXPECT_FALSE(nan > FloatExp(1));
    EXPECT_FALSE(FloatExp(1) < nan);
    EXPECT_FALSE(isfinite(large + FloatExp::normalized(0.5, kMax)));
    EXPECT_EQ((FloatExp::normalized(0.5, 5000) + large).mantissa, INFINITY);
}

} // namespace
