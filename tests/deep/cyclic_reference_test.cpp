#include "deep/big_float.h"
#include "deep/cycle_capture.h"
#include "deep/deep_render.h"
#include "deep/deep_view.h"
#include "deep/reference_orbit.h"
#include "deep/verify.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace fractal {
namespace {

constexpr int kLargestMaxIter = 2147483647;

DeepView viewOf(const char* text) {
    return *parseDeepView(text);
}

DeepInputs mandelbrot(int maxIter) {
    DeepInputs in;
    in.maxIter = maxIter;
    return in;
}

struct CycleCase {
    const char* name;
    const char* view; // its centre's orbit settles on a cycle of this period
    std::size_t period;
    const char* jx = nullptr; // Julia's origin, or Mandelbrot
    const char* jy = nullptr;
};

DeepInputs inputsOf(const CycleCase& c, std::int64_t maxIter) {
    DeepInputs in = mandelbrot(static_cast<int>(maxIter));
    if (c.jx) {
        in.type = kJulia;
        in.jx = Decimal::parse(c.jx);
        in.jy = Decimal::parse(c.jy);
    }
    return in;
}

class CyclicReferences : public testing::TestWithParam<CycleCase> {};

// The orbit keeps one period past its pre-period, however long MaxIter, and each kept point's
// error holds the exact orbit there at every pass of the cycle: followed in MPFR at twice the
// reference's precision from the exact start (Julia: under the origin at that precision, whose
// rounding the attracting cycle shrinks away), for two hundred periods.
TEST_P(CyclicReferences, KeepOnePeriodWhoseErrorsHoldEveryPassOfTheExactOrbit) {
    const CycleCase& c = GetParam();
    const DeepView view = viewOf(c.view);
    const DeepInputs in = inputsOf(c, kLargestMaxIter);
    const ReferenceOrbit orbit(view, in, 200);
    ASSERT_TRUE(orbit.cyclic());
    EXPECT_EQ(orbit.period(), static_cast<std::int64_t>(c.period));
    EXPECT_EQ(orbit.size(), orbit.cycleStart() + c.period + 1);
    EXPECT_LT(orbit.size(), 70000u);
    EXPECT_EQ(orbit.near(orbit.size() - 1).x, orbit.near(orbit.cycleStart()).x);
    EXPECT_EQ(orbit.near(orbit.size() - 1).error, orbit.near(orbit.cycleStart()).error);
    EXPECT_EQ(orbit.next(orbit.size() - 1), orbit.cycleStart() + 1);
    const mpfr_prec_t precision = 2 * orbit.precision();
    const bool julia = c.jx != nullptr;
    BigFloat x(precision), y(precision), cx(precision), cy(precision);
    mpfr_set_q(cx.get(), (julia ? in.jx.rational() : orbit.startX()).get_mpq_t(), MPFR_RNDN);
    mpfr_set_q(cy.get(), (julia ? in.jy.rational() : orbit.startY()).get_mpq_t(), MPFR_RNDN);
    if (julia) {
        mpfr_set_q(x.get(), orbit.startX().get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(y.get(), orbit.startY().get_mpq_t(), MPFR_RNDN);
    } else {
        mpfr_set_zero(x.get(), 1);
        mpfr_set_zero(y.get(), 1);
    }
    StepScratch scratch(precision);
    BigFloat dx(precision), dy(precision);
    std::size_t m = 0;
    for (std::size_t n = 0; n < orbit.cycleStart() + 200 * c.period; ++n) {
        mpfr_sub_d(dx.get(), x.get(), orbit.near(m).x, MPFR_RNDN);
        mpfr_sub_d(dy.get(), y.get(), orbit.near(m).y, MPFR_RNDN);
        mpfr_hypot(dx.get(), dx.get(), dy.get(), MPFR_RNDU);
        ASSERT_LE(mpfr_get_d(dx.get(), MPFR_RNDU), orbit.near(m).error) << n;
        ASSERT_LE(orbit.near(m).error, ReferenceOrbit::kMaxReferenceError);
        mandelbrotStep(x, y, cx, cy, scratch);
        m = orbit.next(m);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, CyclicReferences,
    testing::Values(CycleCase{"Period3Bulb", "-0.12255,-0.12250,0.74485,0.74490", 3},
                    CycleCase{"Period3Minibrot", "-1.7549,-1.7548,-0.00005,0.00005", 3},
                    CycleCase{"Period4BulbOffTheAxis", "-1.311,-1.310,0.0005,0.0015", 4},
                    CycleCase{"MainCardioid", "-0.2,-0.1,0.1,0.2", 1},
                    // The rabbit: every interior point tends to its attracting 3-cycle.
                    CycleCase{"JuliaRabbit", "0.01,0.02,-0.02,-0.01", 3, "-0.123", "0.745"},
                    CycleCase{"JuliaOfTheMainCardioid", "0.3,0.31,0.1,0.11", 1, "-0.2", "0.1"}),
    testsupport::caseName);

// Where the orbit settles on no attracting cycle it is kept whole: the cusp 1/4, and c = i,
// whose orbit lands on a repelling cycle.
TEST(CyclicReferences, AreNotFoundWhereThereAreNone) {
    for (const char* view : {"0.24,0.26,-0.01,0.01", "-0.01,0.01,0.99,1.01"}) {
        const ReferenceOrbit orbit(viewOf(view), mandelbrot(5000), 200);
        EXPECT_FALSE(orbit.cyclic()) << view;
        EXPECT_EQ(orbit.period(), 0) << view;
    }
}

// A point limit ends an orbit that would keep more, not held; one that settles sooner is held.
TEST(CyclicReferences, APointLimitEndsOnlyTheOrbitsThatWouldPassIt) {
    const ReferenceOrbit cusp(viewOf("0.24,0.26,-0.01,0.01"), mandelbrot(kLargestMaxIter), 200, {},
                              3000);
    EXPECT_FALSE(cusp.held());
    EXPECT_EQ(cusp.size(), 3000u);
    const ReferenceOrbit bulb(viewOf("-0.12255,-0.12250,0.74485,0.74490"),
                              mandelbrot(kLargestMaxIter), 200, {}, 3000);
    EXPECT_TRUE(bulb.held());
    EXPECT_TRUE(bulb.cyclic());
}

std::vector<std::int64_t> countsOf(const DeepView& view, const DeepInputs& in, PictureSize size,
                                   DeepStatistics& statistics,
                                   std::shared_ptr<const ReferenceOrbit> reference = nullptr) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(size.width) * size.height);
    DeepRenderOptions options{0, size};
    options.reference = std::move(reference);
    statistics = deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t count) { counts[i * size.height + j] = count; }, options);
    return counts;
}

// Inside a bulb at the largest MaxIter every pixel follows the cyclic reference until the proof
// of its own cycle: each is MaxIter + 1, without the ball arithmetic's proofs.
// Every pixel of the view, 1 x 1 and 24 x 24, MaxIter + 1 at the largest MaxIter, without ball
// proofs, from a reference of one period.
void expectEveryPixelStaysAtTheLargestMaxIter(const DeepView& view, const DeepInputs& in) {
    for (const PictureSize size : {PictureSize{1, 1}, PictureSize{24, 24}}) {
        DeepStatistics statistics;
        const std::vector<std::int64_t> counts = countsOf(view, in, size, statistics);
        EXPECT_EQ(std::set<std::int64_t>(counts.begin(), counts.end()),
                  std::set<std::int64_t>{std::int64_t{kLargestMaxIter} + 1});
        EXPECT_EQ(statistics.ballPixels, 0);
        EXPECT_LT(statistics.referenceLength, 5000);
    }
}

TEST(CyclicReferences, SettleEveryPixelInsideABulbAtTheLargestMaxIter) {
    expectEveryPixelStaysAtTheLargestMaxIter(viewOf("-0.14,-0.10,0.725,0.765"),
                                             mandelbrot(kLargestMaxIter));
}

// Julia: inside the rabbit's filled set at the largest MaxIter every pixel is MaxIter + 1 on the
// reference's cycle, whatever its component; across its edge at a smaller one the counts agree
// with the ball check.
TEST(CyclicReferences, SettleEveryInteriorPixelOfAJuliaSet) {
    const CycleCase rabbit{"Rabbit", "-0.05,0.05,-0.05,0.05", 3, "-0.123", "0.745"};
    expectEveryPixelStaysAtTheLargestMaxIter(viewOf(rabbit.view),
                                             inputsOf(rabbit, kLargestMaxIter));
    const PictureSize size{32, 32};
    const DeepView view = viewOf("-0.6,0.6,-0.6,0.6");
    const DeepInputs in = inputsOf(rabbit, 100000);
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = countsOf(view, in, size, statistics);
    const std::set<std::int64_t> seen(counts.begin(), counts.end());
    EXPECT_TRUE(seen.contains(100001));
    EXPECT_GE(seen.size(), 10u);
    const VerifyReport report = verifyDeep(
        view, in, size, 100, [&](int i, int j) { return counts[i * size.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
    EXPECT_EQ(report.agree, 100) << verifyText(report);
}

// Past the bulb, in its satellite components of other periods, and with a reference that
// escapes, pixels are proven on the cycles of their own periods: at the largest MaxIter each
// count agrees with the ball check.
TEST(CyclicReferences, SettleComponentsOfOtherPeriodsByTheirOwn) {
    // The top of the period-3 bulb and its period-6 satellite, -0.115 + 0.86i.
    const PictureSize size{24, 24};
    const DeepView view = viewOf("-0.16,-0.08,0.80,0.88");
    const DeepInputs in = mandelbrot(kLargestMaxIter);
    const auto outside = referenceOrbitFor(viewOf("-0.0801,-0.08,0.8799,0.88"), in, size);
    ASSERT_FALSE(outside->cyclic());
    for (const auto& reference : {std::shared_ptr<const ReferenceOrbit>(), outside}) {
        DeepStatistics statistics;
        const std::vector<std::int64_t> counts = countsOf(view, in, size, statistics, reference);
        const auto never = [&](int i, int j) {
            return counts[i * size.height + j] == std::int64_t{kLargestMaxIter} + 1;
        };
        EXPECT_TRUE(never(14, 18));                   // -0.113 + 0.86i, period 6
        EXPECT_TRUE(never(9, 3));                     // -0.13 + 0.81i, period 3
        EXPECT_EQ(counts[23 * size.height + 23], 82); // -0.0833 + 0.8767i escapes
        const VerifyReport report = verifyDeep(
            view, in, size, 100, [&](int i, int j) { return counts[i * size.height + j]; },
            statistics.ballProofs);
        EXPECT_EQ(report.disagree, 0) << verifyText(report);
        EXPECT_EQ(report.agree, 100) << verifyText(report);
    }
}

// The pixel's own period, guessed from doubles or searched in MPFR, proves a point of the
// period-6 satellite whose reference escapes; without it nothing does, and an escaping point is
// proven by neither. The guess is a guess: the proof decides.
TEST(CyclicReferences, OwnPeriodsFromDoublesOrMpfrProveAComponentTheReferenceIsNotIn) {
    const auto reference =
        referenceOrbitFor(viewOf("-0.0801,-0.08,0.8799,0.88"), mandelbrot(6000), {24, 24});
    ASSERT_FALSE(reference->cyclic());
    struct Point {
        double dx, dy; // c = the reference's start + (dx, dy), exactly
        bool inside;
    };
    for (const Point point : {Point{-0.033, -0.02, true}, Point{-0.0033, -0.0033, false}}) {
        const double cx = reference->startX().get_d() + point.dx;
        const double cy = reference->startY().get_d() + point.dy;
        double zx = 0, zy = 0; // near its cycle, if it has one
        for (int k = 0; k < 5000 && zx * zx + zy * zy < 4; ++k) {
            const double t = zx * zx - zy * zy + cx;
            zy = 2 * zx * zy + cy;
            zx = t;
        }
        const PointSum z{{FloatExp(zx)}, {FloatExp(zy)}, FloatExp()};
        const PointSum offset{{FloatExp(point.dx)}, {FloatExp(point.dy)}, FloatExp()};
        const CycleMap map(mandelbrot(6000), reference->precision());
        EXPECT_FALSE(staysOnCycle(*reference, map, z, offset, OwnPeriod::None));
        EXPECT_EQ(staysOnCycle(*reference, map, z, offset, OwnPeriod::FromDoubles), point.inside);
        EXPECT_EQ(staysOnCycle(*reference, map, z, offset, OwnPeriod::FromMpfr), point.inside);
    }
}

// Across the bulb's edge, where pixels follow the cycle for long and then escape, the counts are
// those of an orbit kept whole (one at a point outside the bulb, inside the view) and agree
// with the ball check.
TEST(CyclicReferences, GiveTheCountsOfAnOrbitKeptWhole) {
    const PictureSize size{32, 24};
    const DeepView view = viewOf("-0.11,-0.03,0.76,0.82");
    const DeepInputs in = mandelbrot(6000);
    DeepStatistics statistics;
    const std::vector<std::int64_t> own = countsOf(view, in, size, statistics);
    const auto whole = referenceOrbitFor(viewOf("-0.0351,-0.0350,0.8149,0.8150"), in, size);
    ASSERT_FALSE(whole->cyclic());
    ASSERT_TRUE(referenceOrbitFor(view, in, size)->cyclic());
    DeepStatistics wholeStatistics;
    EXPECT_EQ(countsOf(view, in, size, wholeStatistics, whole), own);
    EXPECT_GE(std::set<std::int64_t>(own.begin(), own.end()).size(), 20u);
    const VerifyReport report = verifyDeep(
        view, in, size, 200, [&](int i, int j) { return own[i * size.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
}

} // namespace
} // namespace fractal
