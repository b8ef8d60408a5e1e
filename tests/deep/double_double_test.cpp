#include "deep/big_float.h"
#include "deep/double_double.h"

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

} // namespace
