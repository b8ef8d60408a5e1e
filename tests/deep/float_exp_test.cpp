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

// A 53-bit MPFR number with MPFR's widest exponents, 2^62: they hold every FloatExp in its range
// and a product of two.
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

// The FloatExp holding the correctly rounded result. Where the result passed MPFR's exponents
// (overflow from finite operands, or underflow from nonzero ones), FloatExp holds it past them
// or has saturated: infinite above, 0 below, with the result's sign.
void expectRounded(FloatExp result, const Exact& exact, bool overflow, bool underflow,
                   const std::string& what) {
    if (mpfr_nan_p(exact.get())) {
        EXPECT_TRUE(std::isnan(result.mantissa)) << what << ": " << text(result);
        return;
    }
    const bool negative = mpfr_signbit(exact.get()) != 0;
    if (overflow) {
        EXPECT_TRUE(std::isinf(result.mantissa) || result.exponent > kMax)
            << what << ": " << text(result);
        EXPECT_EQ(std::signbit(result.mantissa), negative) << what;
        EXPECT_EQ(result.toDouble(), negative ? -INFINITY : INFINITY) << what;
        return;
    }
    if (underflow) {
        EXPECT_TRUE(result.mantissa == 0 || result.exponent < -kMax)
            << what << ": " << text(result);
        EXPECT_EQ(result.toDouble(), 0) << what;
        return;
    }
    if (mpfr_inf_p(exact.get())) {
        EXPECT_TRUE(std::isinf(result.mantissa)) << what << ": " << text(result);
        EXPECT_EQ(std::signbit(result.mantissa), negative) << what;
        EXPECT_EQ(result.exponent, 0) << what;
        return;
    }
    if (mpfr_zero_p(exact.get())) {
        EXPECT_EQ(result.mantissa, 0) << what << ": " << text(result);
        EXPECT_EQ(result.exponent, 0) << what;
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
        expectRounded(abs(a), absolute, false, false, "abs " + text(a));
        Exact negated;
        mpfr_neg(negated.get(), Exact(a).get(), MPFR_RNDN);
        expectRounded(-a, negated, false, false, "negation " + text(a));
        Exact root;
        mpfr_sqrt(root.get(), Exact(abs(a)).get(), MPFR_RNDN);
        expectRounded(sqrt(abs(a)), root, false, false, "sqrt " + text(a));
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
            const Exact ea(a), eb(b);
            Exact product, sum, difference;
            // Each with MPFR's own report of passing its exponents.
            const auto check = [&](FloatExp result, Exact& exact, auto operation,
                                   const std::string& what) {
                mpfr_clear_flags();
                operation(exact.get(), ea.get(), eb.get(), MPFR_RNDN);
                expectRounded(result, exact, mpfr_overflow_p() != 0, mpfr_underflow_p() != 0,
                              what + " " + pair);
            };
            check(a * b, product, mpfr_mul, "product");
            check(a + b, sum, mpfr_add, "sum");
            check(a - b, difference, mpfr_sub, "difference");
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

// Within the range every product of a few operands is exact in its exponent, and says when it
// has left the range, for the steps to flush; a NaN is unordered, an infinity above all.
TEST(FloatExpArithmetic, ProductsPastTheRangeSayItAndInfinitiesAndNaNsCompareAsDoubles) {
    const FloatExp edge = FloatExp::normalized(0.75, kMax),
                   tiny = FloatExp::normalized(0.75, -kMax);
    EXPECT_TRUE(edge.inRange());
    EXPECT_TRUE(tiny.inRange());
    const FloatExp square = edge * edge, small = tiny * tiny * tiny;
    EXPECT_FALSE(square.inRange());
    EXPECT_FALSE(small.inRange());
    EXPECT_EQ(square.exponent, 2 * kMax);
    EXPECT_EQ(small.exponent, -3 * kMax - 1); // 0.75³ = 0.84375 / 2
    EXPECT_EQ(square.mantissa, 0.5625);
    EXPECT_TRUE(FloatExp(0).inRange());
    // What a flush of a number past the range loses lies below the bound the steps add for it.
    EXPECT_TRUE(small < FloatExp::underflowBound());
    EXPECT_TRUE(FloatExp::normalized(0.99, -kMax - 1) < FloatExp::underflowBound());
    const FloatExp nan(NAN), infinity(INFINITY), large = FloatExp::normalized(0.5, 5000);
    EXPECT_FALSE(nan < FloatExp(1));
    EXPECT_FALSE(nan > FloatExp(1));
    EXPECT_FALSE(FloatExp(1) < nan);
    EXPECT_FALSE(FloatExp(0) < nan);
    EXPECT_TRUE(large < infinity);
    EXPECT_TRUE(-infinity < -large);
    EXPECT_FALSE(infinity < large);
    EXPECT_EQ(infinity.exponent, 0);
    EXPECT_FALSE(isfinite(infinity * large));
}

} // namespace
