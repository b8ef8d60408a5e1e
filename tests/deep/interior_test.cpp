#include "deep/ball_iteration.h"
#include "deep/deep_render.h"
#include "deep/interior_proof.h"
#include "deep/known_components.h"
#include "deep/proven_iteration.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace fractal {
namespace {

mpq_class exact(const char* decimal) {
    return Decimal::parse(decimal).rational();
}

struct ComponentCase {
    const char* name;
    const char* x;
    const char* y;
    bool inside;
};

class KnownComponents : public testing::TestWithParam<ComponentCase> {};

// The boundaries exactly, and points 10^-400 past them: (0.37, 0.16) is the cardioid's point at
// angle t with e^it = (3 + 4i) / 5, (-0.85, 0.2) the period-2 circle's at the same angle.
TEST_P(KnownComponents, HoldTheirClosedBoundariesAndNothingPast) {
    const ComponentCase& c = GetParam();
    const mpq_class x = exact(c.x);
    const mpq_class y = exact(c.y);
    EXPECT_EQ(inKnownPartOfTheSet(x, y), c.inside);
    if (c.inside) {
        EXPECT_TRUE(nearKnownPartOfTheSet(x.get_d(), y.get_d()));
    }
}

const std::string kPastTheCusp = "0.25" + std::string(397, '0') + "1"; // 1/4 + 10^-400
const std::string kPastMinusTwo = "-2." + std::string(399, '0') + "1";
// A million digits, which the balls settle far from a boundary without the exact products.
const std::string kMillionDigitsNearZero = "-0." + std::string(999990, '0') + "1";
const std::string kMillionDigitsPastHalf = "0.5" + std::string(999990, '0') + "1";

INSTANTIATE_TEST_SUITE_P(
    Boundaries, KnownComponents,
    testing::Values(
        ComponentCase{"CuspQuarter", "0.25", "0", true},
        ComponentCase{"PastTheCusp", kPastTheCusp.c_str(), "0", false},
        ComponentCase{"AboveTheCusp", "0.25", "1e-400", true},
        ComponentCase{"PinchThreeQuarters", "-0.75", "0", true},
        ComponentCase{"AboveThePinch", "-0.75", "1e-400", false},
        ComponentCase{"CardioidPoint", "0.37", "0.16", true},
        ComponentCase{"JustInsideTheCardioid", "0.3699999999999999999999999999", "0.16", true},
        ComponentCase{"PastTheCardioid", "0.37000000000000000000000000001", "0.16", false},
        ComponentCase{"Period2Point", "-0.85", "0.2", true},
        ComponentCase{"PastThePeriod2Circle", "-0.85", "0.2000000000000000000000000001", false},
        ComponentCase{"FiveQuarters", "-1.25", "0", true},
        ComponentCase{"AboveFiveQuarters", "-1.25", "1e-400", false},
        ComponentCase{"MinusTwo", "-2", "0", true},
        ComponentCase{"PastMinusTwo", kPastMinusTwo.c_str(), "0", false},
        ComponentCase{"Period3Nucleus", "-0.1225611668766536", "0.7448617666197442", false},
        ComponentCase{"AMillionDigitsInsideTheCardioid", kMillionDigitsNearZero.c_str(), "0.25",
                      true},
        ComponentCase{"AMillionDigitsInsideTheDisk", "-1.0625", kMillionDigitsNearZero.c_str(),
                      true},
        ComponentCase{"AMillionDigitsOutsideBoth", kMillionDigitsPastHalf.c_str(),
                      kMillionDigitsPastHalf.c_str(), false}),
    testsupport::caseName);

// Every count of a small view across the cardioid's and the disk's boundaries, at a MaxIter the
// ball tier proves without any shortcut (its cycle proof starts at step 32), is the ball tier's.
TEST(KnownComponents, CountsAreTheBallTiersOwn) {
    const PictureSize size{10, 8};
    DeepInputs in;
    in.maxIter = 30;
    for (const char* corners :
         {"-0.8,-0.7,-0.04,0.04", "0.32,0.42,0.12,0.2", "-1.3,-1.2,-0.04,0.04"}) {
        const DeepView view = *parseDeepView(corners);
        std::vector<std::int64_t> counts;
        deepCounts(
            view, in, [](int) {}, [&](int, int, std::int64_t count) { counts.push_back(count); },
            {0, size});
        ProvenIteration proven(in, 128);
        int interior = 0;
        for (int i = 0; i < size.width; ++i)
            for (int j = 0; j < size.height; ++j) {
                const std::int64_t count =
                    proven.count(columnX(view, i, size), rowY(view, j, size))->count;
                EXPECT_EQ(counts[static_cast<std::size_t>(i) * size.height + j], count)
                    << corners << " (" << i << ", " << j << ")";
                interior += count == in.maxIter + 1;
            }
        EXPECT_GT(interior, 0) << corners;
    }
}

// A picture inside the cardioid at the largest MaxIter makes no orbit and counts MaxIter + 1.
TEST(KnownComponents, SettleAPictureWithoutAnOrbit) {
    DeepInputs in;
    in.maxIter = 2147483647;
    const DeepView view = *parseDeepView("0,1e-3,0,1e-3");
    EXPECT_TRUE(everyPixelInKnownComponent(view, in, {3, 2}));
    std::int64_t last = 0;
    const DeepStatistics statistics = deepCounts(
        view, in, [](int) {}, [&](int, int, std::int64_t count) { last = count; }, {0, {3, 2}});
    EXPECT_EQ(last, 2147483648);
    EXPECT_EQ(statistics.referenceLength, 0);
    EXPECT_FALSE(everyPixelInKnownComponent(*parseDeepView("0,1,0,1e-3"), in, {3, 2}));
    in.type = kJulia;
    EXPECT_FALSE(everyPixelInKnownComponent(view, in, {3, 2}));
}

struct CycleCase {
    const char* name;
    int type;
    const char* jx; // Julia's origin
    const char* jy;
    const char* x;
    const char* y;
};

class AttractingCycles : public testing::TestWithParam<CycleCase> {};

// Points whose orbits settle on attracting cycles outside the known components, and Julia
// points in an attracting 2-cycle's basin: the ball tier proves MaxIter + 1 at the largest
// MaxIter, which it could never iterate to.
TEST_P(AttractingCycles, EndTheBallIterationAtMaxIterPlusOne) {
    const CycleCase& c = GetParam();
    DeepInputs in;
    in.type = c.type;
    in.maxIter = 2147483647;
    in.jx = Decimal::parse(c.jx);
    in.jy = Decimal::parse(c.jy);
    BallIteration ball(in, 200);
    const BallOutcome outcome = ball.count(exact(c.x), exact(c.y));
    EXPECT_EQ(outcome.kind, BallOutcome::Kind::Proven);
    EXPECT_EQ(outcome.count, 2147483648);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, AttractingCycles,
    testing::Values(CycleCase{"Period3Nucleus", kMandelbrot, "0", "0", "-0.1225611668766536",
                              "0.7448617666197442"},
                    CycleCase{"NearThePeriod3Nucleus", kMandelbrot, "0", "0", "-0.13", "0.75"},
                    CycleCase{"Period3Minibrot", kMandelbrot, "0", "0", "-1.7548776662466927", "0"},
                    CycleCase{"Period4Bulb", kMandelbrot, "0", "0", "-1.3107026413368328", "0.001"},
                    CycleCase{"JuliaTwoCycleAtTheOrigin", kJulia, "-1", "0", "0", "0"},
                    CycleCase{"JuliaTwoCycleNearby", kJulia, "-1.05", "0.01", "0.3", "-0.2"}),
    testsupport::caseName);

// Where there is no attracting cycle the proof proves nothing: c = i (its orbit lands on the
// repelling 2-cycle) and the Julia set of c = i, counted as without it.
TEST(AttractingCycles, AreNotFoundWhereThereAreNone) {
    DeepInputs in;
    in.maxIter = 1000;
    BallIteration ball(in, 200);
    const BallOutcome outcome = ball.count(0, 1);
    EXPECT_EQ(outcome.kind, BallOutcome::Kind::Proven);
    EXPECT_EQ(outcome.count, 1001);
    // The repelling 2-cycle of c = i, -1 + i and -i: its exact point stays for ever, but no disk
    // around it maps into itself, its multiplier 4 (-1 + i)(-i) of modulus 4 sqrt 2.
    Mag bound, zero, small;
    mag_set_ui_2exp_si(small.get(), 1, -20);
    mag_set_ui(bound.get(), 4);
    BigFloat x(200), y(200), cx(200), cy(200);
    mpfr_set_si(x.get(), -1, MPFR_RNDN);
    mpfr_set_si(y.get(), 1, MPFR_RNDN);
    mpfr_set_si(cx.get(), 0, MPFR_RNDN);
    mpfr_set_si(cy.get(), 1, MPFR_RNDN);
    InteriorProof proof(200, bound.get());
    EXPECT_TRUE(
        proof.staysForever({x.get(), y.get(), zero.get()}, {cx.get(), cy.get(), zero.get()}, 2));
    EXPECT_FALSE(
        proof.staysForever({x.get(), y.get(), small.get()}, {cx.get(), cy.get(), zero.get()}, 2));
    // The attracting fixed point of c = 0, proven from a disk around it.
    mpfr_set_si(x.get(), 0, MPFR_RNDN);
    mpfr_set_si(y.get(), 0, MPFR_RNDN);
    mpfr_set_si(cy.get(), 0, MPFR_RNDN);
    Mag radius;
    mag_set_ui_2exp_si(radius.get(), 1, -10);
    EXPECT_TRUE(
        proof.staysForever({x.get(), y.get(), radius.get()}, {cx.get(), cy.get(), zero.get()}, 1));
}

} // namespace
} // namespace fractal
