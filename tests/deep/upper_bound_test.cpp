/*
 * Checks that magnitudes, sums and conversions rounded upward are not below the true result, for
 * doubles, FloatExp and DoubleDouble. The exact overloads carry each operand into a 4000-bit MPFR
 * number, where the true result is worked out, and atLeast compares the bound with it there. The
 * comparison is one-sided: a bound may lie above the true value, not below it.
 */
#include "deep/big_float.h"
#include "deep/upper_bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace fractal;

namespace {

// Wide enough that adding double components loses nothing: they are multiples of 2^-1074 and stay
// below about 2^600, a span under 1700 bits.
constexpr mpfr_prec_t kExact = 4000;

BigFloat exact(double value) {
    BigFloat result(kExact);
    mpfr_set_d(result.get(), value, MPFR_RNDN);
    return result;
}
BigFloat exact(FloatExp value) {
    BigFloat result = exact(value.mantissa);
    mpfr_mul_2si(result.get(), result.get(), static_cast<long>(value.exponent), MPFR_RNDN);
    return result;
}
BigFloat exact(DoubleDouble value) {
    BigFloat result = exact(value.hi);
    mpfr_add_d(result.get(), result.get(), value.lo, MPFR_RNDN);
    return result;
}

// |(x, y)| exactly enough: the hypotenuse rounded up at 4000 bits.
template <typename T> BigFloat modulus(T x, T y) {
    BigFloat result(kExact);
    // Rounding up errs on the strict side: a bound that reaches this value also reaches the true
    // modulus.
    mpfr_hypot(result.get(), exact(x).get(), exact(y).get(), MPFR_RNDU);
    return result;
}
template <typename T> BigFloat oneNorm(T x, T y) {
    BigFloat result(kExact), ax = exact(x), ay = exact(y);
    mpfr_abs(ax.get(), ax.get(), MPFR_RNDN);
    mpfr_abs(ay.get(), ay.get(), MPFR_RNDN);
    mpfr_add(result.get(), ax.get(), ay.get(), MPFR_RNDU);
    return result;
}

bool atLeast(double bound, const BigFloat& value) {
    return mpfr_cmp(exact(bound).get(), value.get()) >= 0;
}
bool atLeast(FloatExp bound, const BigFloat& value) {
    return mpfr_cmp(exact(bound).get(), value.get()) >= 0;
}

// Components weighted toward the hard cases: squares that vanish or fall to the subnormals,
// subnormals themselves, 0, and the ordinary.
std::vector<double> hardComponents() {
    // Squared in doubles, 2^-540 gives 2^-1080, which rounds to 0, and 2^-537 gives 2^-1074, the
    // smallest subnormal.
    std::vector<double> values{0,        0x1p-1074, 0x1p-1022, 0x1p-600, 0x1p-540,
                               0x1p-537, 0x1p-530,  0x1p-512,  1,        0x1p500};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(0.5, 1);
    // Components above 2^512 have squares that overflow a double.
    std::uniform_int_distribution<int> exponent(-1074, 600);
    for (int i = 0; i < 200; ++i)
        values.push_back(std::ldexp(mantissa(random), exponent(random)) * (i % 2 ? -1 : 1));
    return values;
}

TEST(UpperBounds, ModulusAndSumsAreUpperBoundsInEveryArithmetic) {
    const std::vector<double> values = hardComponents();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = values[i], y = values[(i * 7 + 3) % values.size()];
        SCOPED_TRACE(testing::Message() << "x = " << x << ", y = " << y);
        EXPECT_TRUE(atLeast(magnitudeUp(x, y), modulus(x, y)));
        const FloatExp fx = FloatExp::normalized(x, -3000), fy = FloatExp::normalized(y, -3000);
        EXPECT_TRUE(atLeast(magnitudeUp(fx, fy), modulus(fx, fy)));
        // Low halves below the high ones, as double-double keeps them.
        const DoubleDouble dx(x, x * 0x1p-60), dy(y, -y * 0x1p-55);
        EXPECT_TRUE(atLeast(magnitudeUp(dx, dy), modulus(dx, dy)));
        EXPECT_TRUE(atLeast(sumUp(dx, dy), oneNorm(dx, dy)));
        // The low half of dx has the sign of x, so for x = 1 the value is 1 + 2^-60 and the high
        // half alone would fall short.
        EXPECT_TRUE(atLeast(upward(abs(dx)), exact(abs(dx))));
    }
}

TEST(UpperBounds, FloatExpBoundsTakenIntoDoublesStayAbove) {
    // Within the doubles, in their subnormals, and far below them, where the conversion gives 0.
    for (const std::int64_t exponent : {0L, -1000L, -1060L, -1074L, -1080L, -5000L}) {
        // With exponent -1074, 0.5 stands for 2^-1075, which rounding to nearest would turn into
        // 0; a bound has to be at least 2^-1074.
        for (const double mantissa : {0.5, 0.75, 0.9999999999999999}) {
            const FloatExp bound = FloatExp::normalized(mantissa, exponent);
            SCOPED_TRACE(testing::Message() << mantissa << " * 2^" << exponent);
            EXPECT_TRUE(atLeast(toDoubleUp(bound), exact(bound)));
        }
    }
}

} // namespace
