#include "deep/ball_iteration.h"
#include "deep/direct_iteration.h"
#include "deep/exact_iteration.h"
#include "deep/proven_iteration.h"
#include "tests/support/seahorse_julia.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace fractal;

namespace {

// 1 + 10^-digits, written out: a decimal of digits + 1 digits.
std::string oneAnd(int digits) {
    return "1." + std::string(static_cast<std::size_t>(digits - 1), '0') + "1";
}

DeepInputs inputs(int type, int maxIter, const std::string& jx = "0", const std::string& jy = "0") {
    DeepInputs in;
    in.type = type;
    in.maxIter = maxIter;
    in.jx = Decimal::parse(jx);
    in.jy = Decimal::parse(jy);
    return in;
}

mpq_class exact(const std::string& text) {
    return Decimal::parse(text).rational();
}

struct BallCase {
    const char* name;
    int type;
    const char* jx; // the Julia origin
    const char* jy;
    const char* x; // the point: c for Mandelbrot, z0 for Julia
    const char* y;
    int maxIter;
    std::int64_t count;
};

class BallCounts : public testing::TestWithParam<BallCase> {};

// The default mode's escape rule, decided for the whole disk and in exact arithmetic: the escaping
// step is not counted, at most maxIter + 1 steps, |z'|^2 = 4 stays, and Julia's bound 4 + |c| is
// irrational for the origin 1 + i, |z|^4 > 4 + sqrt(2) = 5.41: 1.52^4 = 5.34 stays, 1.53^4 = 5.48
// escapes.
TEST_P(BallCounts, ProveTheDefaultModesEscapeRule) {
    const BallCase& c = GetParam();
    const DeepInputs in = inputs(c.type, c.maxIter, c.jx, c.jy);
    for (slong precision : {64, 200}) {
        BallIteration ball(in, precision);
        const BallOutcome outcome = ball.count(exact(c.x), exact(c.y));
        EXPECT_EQ(outcome.kind, BallOutcome::Kind::Proven) << precision;
        EXPECT_EQ(outcome.count, c.count) << precision;
    }
    // Their numbers stay small: exact arithmetic decides them too.
    EXPECT_EQ(ExactIteration(in).count(exact(c.x), exact(c.y)), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, BallCounts,
    testing::Values(
        BallCase{"OriginStaysToTheLimit", kMandelbrot, "0", "0", "0", "0", 30, 31},
        BallCase{"OneEscapesAtTheThirdStep", kMandelbrot, "0", "0", "1", "0", 30, 2},
        BallCase{"MinusTwoSitsOnTheBound", kMandelbrot, "0", "0", "-2", "0", 30, 31},
        BallCase{"JustPastMinusTwoEscapesAtOnce", kMandelbrot, "0", "0", "-2.0001", "0", 1000, 0},
        BallCase{"NegativeLimitTakesNoStep", kMandelbrot, "0", "0", "5", "0", -3, 0},
        BallCase{"LimitZeroTakesOneStep", kMandelbrot, "0", "0", "0", "0", 0, 1},
        BallCase{"EscapeAtTheLastStepCountsTheLimit", kMandelbrot, "0", "0", "1", "0", 2, 2},
        BallCase{"JuliaTwoEscapesAtOnce", kJulia, "0", "0", "2", "0", 30, 0},
        BallCase{"JuliaOneStays", kJulia, "0", "0", "0", "1", 30, 31},
        BallCase{"JuliaOnePointTwoEscapesSecond", kJulia, "0", "0", "1.2", "0", 30, 1},
        BallCase{"JuliaOriginModulusFive", kJulia, "3", "4", "1.7", "0", 30, 1},
        BallCase{"JuliaIrrationalBoundStays", kJulia, "1", "1", "1.52", "0", 30, 1},
        BallCase{"JuliaIrrationalBoundEscapes", kJulia, "1", "1", "1.53", "0", 30, 0}),
    testsupport::caseName);

// c = -2 + 10^-400 i: |c|^2 = 4 + 10^-800 escapes at once, which a ball decides only when its
// radius is below 10^-800, at 4096 bits and not 2048.
TEST(BallIteration, IsUndecidedUntilItsRadiusSeparatesThePointFromTheBound) {
    const DeepInputs in = inputs(kMandelbrot, 1000);
    const mpq_class x = -2, y = exact("1e-400");
    const BallOutcome low = BallIteration(in, 2048).count(x, y);
    EXPECT_EQ(low.kind, BallOutcome::Kind::Undecided);
    EXPECT_EQ(low.count, 0);
    const BallOutcome high = BallIteration(in, 4096).count(x, y);
    EXPECT_EQ(high.kind, BallOutcome::Kind::Proven);
    EXPECT_EQ(high.count, 0);
}

// c = -1.90625 + 2^-200 i is a binary fraction: the disk starts as a point and grows by the
// roundings alone. Direct iteration counts 254 at 64 bits and 253 at 128; the balls cannot
// decide there, and prove 255 at 256 bits.
TEST(BallIteration, GrowsByTheRoundingsAlongTheOrbit) {
    const DeepInputs in = inputs(kMandelbrot, 100000);
    mpz_class scale = 1;
    scale <<= 200;
    const mpq_class x(-61, 32), y(1, scale);
    for (slong precision : {64, 128})
        EXPECT_EQ(BallIteration(in, precision).count(x, y).kind, BallOutcome::Kind::Undecided)
            << precision;
    const std::optional<ProvenCount> proven = ProvenIteration(in, 64).count(x, y);
    EXPECT_EQ(proven->count, 255);
    EXPECT_EQ(proven->precision, 256);
}

// Points of |c| = 2 (from the triangles 3-4-5, 7-24-25, 44-117-125, 336-527-625 and their
// mirror images), moved inside by 10^-30 of themselves: |c|^2 < 4 stays, and exact arithmetic
// says what the next steps do. A midpoint rounded past the bound is no escape while the disk
// reaches inside.
TEST(BallIteration, PointsJustInsideTheBoundGetTheirExactCounts) {
    const DeepInputs in = inputs(kMandelbrot, 30);
    const mpq_class inside = 1 - exact("1e-30");
    for (const auto& [a, b] :
         {std::pair{"1.2", "1.6"}, {"0.56", "1.92"}, {"1.872", "0.704"}, {"1.6864", "1.0752"}}) {
        for (const auto& [x, y] : {std::pair{a, b}, {b, a}}) {
            for (int signs = 0; signs < 4; ++signs) {
                const mpq_class cx = (signs & 1 ? -1 : 1) * exact(x) * inside;
                const mpq_class cy = (signs & 2 ? -1 : 1) * exact(y) * inside;
                const std::optional<std::int64_t> expected = ExactIteration(in).count(cx, cy);
                ASSERT_TRUE(expected.has_value());
                EXPECT_GE(*expected, 1);
                EXPECT_EQ(ProvenIteration(in, 64).count(cx, cy)->count, *expected)
                    << x << ", " << y << ", " << signs;
            }
        }
    }
}

// Two seahorse points, found among 20,000, whose midpoint at 64 bits passes the bound a step
// before the exact orbit does, while the disk still reaches inside: counted at the midpoint's
// step, they would be 1214 and 1610.
TEST(BallIteration, AnEscapeCountsOnlyWhenTheWholeDiskIsOutside) {
    const DeepInputs in = inputs(kMandelbrot, 2000);
    for (const auto& [x, y, count] :
         {std::tuple{"-0.7436438870848049509719", "0.1318259042876136799446", 1215},
          {"-0.7436438870159712701504", "0.1318259042042193003312", 1611}}) {
        EXPECT_EQ(ProvenIteration(in, 64).count(exact(x), exact(y))->count, count) << x;
        EXPECT_EQ(DirectIteration(in, 4096).count(exact(x), exact(y)), count) << x;
    }
}

struct BoundCase {
    const char* name;
    int type;
    const char* x;
    const char* y;
    std::int64_t count;
};

class OnTheBound : public testing::TestWithParam<BoundCase> {};

// Orbits that land on the bound itself at a point no binary fraction holds: Mandelbrot
// c = 1.2 + 1.6i, |c|^2 = 4 exactly, stays a step; Julia of 0 from 0.2 + 1.4i, |z|^2 = 2 and
// |z^2|^2 = 4 exactly, stays a step. No ball decides them; exact arithmetic does.
TEST_P(OnTheBound, NoBallDecidesButExactArithmeticDoes) {
    const BoundCase& c = GetParam();
    const DeepInputs in = inputs(c.type, 30);
    const mpq_class x = exact(c.x), y = exact(c.y);
    for (slong precision : {64, 4096}) {
        const BallOutcome outcome = BallIteration(in, precision).count(x, y);
        EXPECT_EQ(outcome.kind, BallOutcome::Kind::Undecided) << precision;
        EXPECT_EQ(outcome.count, 0) << precision;
    }
    EXPECT_EQ(ExactIteration(in).count(x, y), c.count);
    const std::optional<ProvenCount> proven = ProvenIteration(in, 64).count(x, y);
    EXPECT_EQ(proven->count, c.count);
    EXPECT_EQ(proven->precision, 0); // exact arithmetic's
}

INSTANTIATE_TEST_SUITE_P(Points, OnTheBound,
                         testing::Values(BoundCase{"Mandelbrot", kMandelbrot, "1.2", "1.6", 1},
                                         BoundCase{"Julia", kJulia, "0.2", "1.4", 1}),
                         testsupport::caseName);

// A long orbit's numbers double their bits a step: exact arithmetic gives up, and says so.
TEST(ExactIteration, GivesUpOnceItsNumbersGrowPastItsLimit) {
    EXPECT_EQ(ExactIteration(inputs(kMandelbrot, 100000)).count(exact("-1.9"), exact("1e-400")),
              std::nullopt);
    EXPECT_EQ(ExactIteration(inputs(kJulia, 100000, "-0.8", "0.156")).count(0, 0), std::nullopt);
}

struct ProvenCase {
    const char* name;
    DeepInputs in;
    mpq_class x;
    mpq_class y;
    std::int64_t count;
};

class ProvenCounts : public testing::TestWithParam<ProvenCase> {};

// Pixels whose count the pixel spacing's precision (about 128 bits at a spacing of 1e-20)
// cannot tell, each proven in balls from there, and the same from twice that, as the check runs.
TEST_P(ProvenCounts, HoldTheExactPointsCount) {
    const ProvenCase& c = GetParam();
    for (slong precision : {128, 256}) {
        const std::optional<ProvenCount> proven = ProvenIteration(c.in, precision).count(c.x, c.y);
        EXPECT_EQ(proven->count, c.count) << precision;
    }
}

const testsupport::SeahorseJulia kSeahorse = testsupport::seahorseJulia({256, 144});

INSTANTIATE_TEST_SUITE_P(
    Pixels, ProvenCounts,
    testing::Values(
        // |c|^2 = 4 + 10^-800: rounded to the pixel precision, c is -2, which stays 134 steps.
        ProvenCase{"JustAboveMinusTwoEscapesAtOnce", inputs(kMandelbrot, 1000), -2, exact("1e-400"),
                   0},
        // The centre of a shallow view with a thousand digits, i (1 + 10^-1000): rounded, it is
        // the Misiurewicz point i, whose orbit never escapes.
        ProvenCase{"ThousandDigitCentre", inputs(kMandelbrot, 10000), 0, exact(oneAnd(1000)), 2658},
        // The origin i (1 + 10^-300), from 0: rounded, the orbit of i again.
        ProvenCase{"JuliaOriginOfThreeHundredDigits", inputs(kJulia, 5000, "0", oneAnd(300)), 0, 0,
                   798},
        // Direct iteration at 128, 256, 512 and 1024 bits counts 1683, 1691, 1688 and 1675: no
        // two precisions in a row agree up to eight times the first.
        ProvenCase{"CountChangesWithEveryDoubling", inputs(kMandelbrot, 100000), exact("-1.9"),
                   exact("1e-400"), 1683},
        // A seahorse Julia pixel that the pixel spacing plus 64 bits (111) counts 3110.
        ProvenCase{"SeahorseJuliaPixel", kSeahorse.in, columnX(kSeahorse.view, 25, {256, 144}),
                   rowY(kSeahorse.view, 125, {256, 144}), 3099}),
    testsupport::caseName);

TEST(ProvenIteration, DirectIterationsThatDisagreeAtEveryDoubling) {
    const DeepInputs in = inputs(kMandelbrot, 100000);
    std::vector<std::int64_t> counts;
    for (mpfr_prec_t precision : {128, 256, 512, 1024})
        counts.push_back(DirectIteration(in, precision).count(exact("-1.9"), exact("1e-400")));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{1683, 1691, 1688, 1675}));
}

// c = -2 + 10^-30000 stays a step, by |c|^2 = 4 - 4 10^-30000 + 10^-60000, which balls decide
// only past 100,000 bits, past the cap, and exact arithmetic's numbers outgrow its limit right
// after: unproven.
TEST(ProvenIteration, SaysUnprovenWhenNothingDecidesWithinTheCap) {
    const DeepInputs in = inputs(kMandelbrot, 100);
    const std::optional<ProvenCount> proven =
        ProvenIteration(in, 128).count(exact("-2") + exact("1e-30000"), 0);
    EXPECT_EQ(proven->count, kUnproven);
    EXPECT_EQ(proven->precision, ProvenIteration::capOf(128));
    EXPECT_EQ(ProvenIteration::capOf(128), 65536);
    EXPECT_EQ(ProvenIteration::capOf(2048), 131072);
}

TEST(ProvenIteration, StopsWhenAskedAndGivesNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(ProvenIteration(inputs(kMandelbrot, 100000), 128)
                  .count(exact("-1.9"), exact("1e-400"), stop.get_token()),
              std::nullopt);
}

} // namespace
