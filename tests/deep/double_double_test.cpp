#include "deep/big_float.h"
#include "deep/double_double.h"
#include "deep/double_double_exp.h"

#include <gtest/gtest.h>

#include <random>

using namespace fractal;

namespace {

mpq_class exactly(DoubleDouble value) {
    return mpq_class(value.hi) + mpq_class(value.lo);
}

// Operands drawn over many magnitudes, with low halves, and sums that cancel: the bound the
// double-double steps take, a few 2^-106 of the operands' magnitudes, must hold for each.
TEST(DoubleDoubleArithmetic, SumsAndProductsStayWithinTheStatedBound) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-300, 300);
    const auto draw = [&] {
        const double hi = std::ldexp(unit(random), exponent(random));
        return DoubleDouble(hi, hi * 0x1p-54 * unit(random));
    };
    for (int k = 0; k < 20000; ++k) {
        const DoubleDouble a = draw();
        const DoubleDouble b = k % 4 == 0 ? DoubleDouble(-a.hi, a.lo * unit(random)) : draw();
        const mpq_class ea = exactly(a), eb = exactly(b);
        const mpq_class magnitudes = abs(ea) + abs(eb);
        EXPECT_LE(abs(exactly(a + b) - (ea + eb)), magnitudes / (mpz_class(1) << 103)) << k;
        EXPECT_LE(abs(exactly(a * b) - ea * eb), abs(ea * eb) / (mpz_class(1) << 102)) << k;
    }
}

mpq_class exactly(DoubleDoubleExp value) {
    mpq_class result = exactly(value.mantissa);
    if (value.exponent >= 0)
        result *= mpq_class(mpz_class(1) << static_cast<unsigned long>(value.exponent));
    else
        result /= mpq_class(mpz_class(1) << static_cast<unsigned long>(-value.exponent));
    return result;
}

// With an exponent of its own: operands far outside the doubles both ways, low halves that fall
// into the subnormals at the mantissa's scale, and sums that cancel. Each result errs by double-
// double's few 2^-106 and the 2^-1070 beside it (deep/README.md), keeps its mantissa normalized,
// and compares as the values do.
TEST(DoubleDoubleExpArithmetic, SumsAndProductsStayWithinTheStatedBound) {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-3000, 3000);
    std::uniform_int_distribution<int> lowScale(54, 1100);
    const auto draw = [&] {
        const double hi = unit(random);
        // a low half an ulp below, or far below, where its scaling rounds in the subnormals
        const double lo = std::ldexp(hi * unit(random), -lowScale(random));
        return DoubleDoubleExp::normalized(DoubleDouble(hi, lo), exponent(random) / 3) *
               DoubleDoubleExp(FloatExp::normalized(0.5, exponent(random)));
    };
    const mpq_class tolerance = mpq_class(1) / mpq_class(mpz_class(1) << 102);
    for (int k = 0; k < 4000; ++k) {
        const DoubleDoubleExp a = draw();
        DoubleDoubleExp b =
            k % 4 == 0 ? -a * DoubleDoubleExp(DoubleDouble(1, std::ldexp(unit(random), -60)))
                       : draw();
        if (k % 8 == 1)
            b.exponent = a.exponent + (k % 16 == 1 ? -999 : -1001); // at the edge of dropping
        const mpq_class ea = exactly(a), eb = exactly(b);
        const mpq_class magnitudes = abs(ea) + abs(eb);
        const DoubleDoubleExp sum = a + b, product = a * b;
        EXPECT_LE(abs(exactly(sum) - (ea + eb)), magnitudes * tolerance) << k;
        EXPECT_LE(abs(exactly(product) - ea * eb), abs(ea * eb) * tolerance) << k;
        for (const DoubleDoubleExp& r : {sum, product})
            EXPECT_TRUE(r.mantissa.hi == 0 ||
                        (std::fabs(r.mantissa.hi) >= 0.5 && std::fabs(r.mantissa.hi) < 1))
                << k;
        EXPECT_EQ(a < b, ea < eb) << k;
        EXPECT_EQ(b < a, eb < ea) << k;
    }
}

// Into and out of double-double: exact within the normal doubles, the subnormals' rounding and
// the flush below them bounded by 2^-1074 each half; and a value split into FloatExp halves
// joins again exactly.
TEST(DoubleDoubleExpArithmetic, ConvertsExactlyWhereDoublesHoldIt) {
    const DoubleDouble normal(0x1.23456789abcdep-500, 0x1.fedcba9876543p-556);
    EXPECT_EQ(exactly(DoubleDoubleExp(normal)), exactly(normal));
    EXPECT_EQ(exactly(DoubleDoubleExp(normal).toDoubleDouble()), exactly(normal));
    const DoubleDoubleExp tiny = DoubleDoubleExp(normal) * DoubleDoubleExp(0x1p-560);
    const mpq_class loss = abs(exactly(tiny.toDoubleDouble()) - exactly(tiny));
    EXPECT_GT(loss, 0);
    EXPECT_LE(loss, mpq_class(1) / mpq_class(mpz_class(1) << 1073));
    const DoubleDoubleExp far = DoubleDoubleExp::fromParts(FloatExp::normalized(0.75, -5000),
                                                           FloatExp::normalized(-0.5, -5060));
    EXPECT_EQ(exactly(far), exactly(DoubleDoubleExp(FloatExp::normalized(0.75, -5000))) -
                                exactly(DoubleDoubleExp(FloatExp::normalized(0.5, -5060))));
    EXPECT_EQ(far.toDouble(), 0);
}

} // namespace
