/*
 * Checks the escape count of single points, iterated directly at a chosen MPFR precision, against
 * orbits short enough to follow by hand. A DeepInputs supplies the formula, the limit and the
 * Julia constant to a DirectIteration, which then takes the point as two exact rationals. The
 * table runs at 53 and 200 bits and expects the same count from both.
 */
#include "deep/direct_iteration.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

using namespace fractal;

namespace {

struct DirectCase {
    const char* name;
    int type;
    const char* x; // the point: c for Mandelbrot, z0 for Julia
    const char* y;
    int maxIter;
    // maxIter + 1 means the orbit stayed, which keeps it apart from an escape at the last allowed
    // step: c = 1 with limit 2 runs through 1, 2, 5 and gives 2, not 3.
    std::int64_t count;
};

class DirectCounts : public testing::TestWithParam<DirectCase> {};

// Orbits whose escape step is known exactly, so the counting rule shows: the escaping step is
// not counted, at most maxIter + 1 steps, and |z'|^2 = 4 stays.
TEST_P(DirectCounts, FollowTheDefaultModesEscapeRule) {
    const DirectCase& c = GetParam();
    DeepInputs in;
    in.type = c.type;
    in.maxIter = c.maxIter;
    // With a zero constant the Julia rows are plain squaring against a bound of 4: 1.2 goes to
    // 1.44, then 2.0736, whose squares 2.07 and 4.30 give a count of 1.
    in.jx = Decimal(0);
    in.jy = Decimal(0);
    for (mpfr_prec_t precision : {53, 200}) {
        DirectIteration direct(in, precision);
        EXPECT_EQ(direct.count(Decimal::parse(c.x).rational(), Decimal::parse(c.y).rational()),
                  c.count)
            << precision;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, DirectCounts,
    testing::Values(DirectCase{"OriginStaysToTheLimit", kMandelbrot, "0", "0", 30, 31},
                    DirectCase{"OneEscapesAtTheThirdStep", kMandelbrot, "1", "0", 30, 2},
                    DirectCase{"MinusTwoSitsOnTheBound", kMandelbrot, "-2", "0", 30, 31},
                    DirectCase{"JustPastMinusTwoEscapesAtOnce", kMandelbrot, "-2.0001", "0", 1000,
                               0},
                    DirectCase{"NegativeLimitTakesNoStep", kMandelbrot, "5", "0", -3, 0},
                    DirectCase{"LimitZeroTakesOneStep", kMandelbrot, "0", "0", 0, 1},
                    DirectCase{"EscapeAtTheLastStepCountsTheLimit", kMandelbrot, "1", "0", 2, 2},
                    DirectCase{"JuliaTwoEscapesAtOnce", kJulia, "2", "0", 30, 0},
                    DirectCase{"JuliaOneStays", kJulia, "0", "1", 30, 31},
                    DirectCase{"JuliaOnePointTwoEscapesSecond", kJulia, "1.2", "0", 30, 1}),
    testsupport::caseName);

TEST(DirectJulia, EscapesPastFourPlusTheOriginsModulusFromTheOrigin) {
    DeepInputs in;
    in.type = kJulia;
    in.maxIter = 30;
    in.jx = Decimal::parse("3");
    in.jy = Decimal::parse("4"); // |c| = 5: escape when |z' - c|^2 = |z|^4 > 9
    DirectIteration direct(in, 100);
    EXPECT_EQ(direct.count(mpq_class(17, 10), 0), 1); // 1.7^4 = 8.35: stays one step
    EXPECT_EQ(direct.count(mpq_class(18, 10), 0), 0); // 1.8^4 = 10.5
}

} // namespace
