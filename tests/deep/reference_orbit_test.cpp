#include "deep/big_float.h"
#include "deep/decimal.h"
#include "deep/double_double.h"
#include "deep/reference_orbit.h"
#include "tests/support/public_locations.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace fractal {
namespace {

// Far past the orbit's own bits: its rounding is lost beneath every bound checked.
constexpr mpfr_prec_t kExactBits = 2048;

struct BitsCase {
    const char* name;
    int type;
};

class ReferenceSteps : public testing::TestWithParam<BitsCase> {};

// |exact - (x + xLow, y + yLow)|, rounded up.
double distanceUp(const BigFloat& exactX, const BigFloat& exactY, double x, double xLow, double y,
                  double yLow) {
    BigFloat dx(kExactBits), dy(kExactBits), r(kExactBits);
    mpfr_sub_d(dx.get(), exactX.get(), x, MPFR_RNDN);
    mpfr_sub_d(dx.get(), dx.get(), xLow, MPFR_RNDN);
    mpfr_sub_d(dy.get(), exactY.get(), y, MPFR_RNDN);
    mpfr_sub_d(dy.get(), dy.get(), yLow, MPFR_RNDN);
    mpfr_hypot(r.get(), dx.get(), dy.get(), MPFR_RNDU);
    return mpfr_get_d(r.get(), MPFR_RNDU);
}

// Once the orbit's derivative has grown, its steps round to fewer bits than its precision, and
// their rounding, carried by the drift, outgrows the double-double points' own: each point's
// stated error still holds the exact orbit, followed at 2,048 bits from the same start. The
// 1e50 location's centre at 256 bits, whose derivative passes 2^190 before it escapes; Julia
// from that point with it as the origin, the same orbit a step on.
TEST_P(ReferenceSteps, RoundToFewerBitsWhereTheDerivativeHasGrownAndTheErrorsStillHold) {
    const BitsCase& c = GetParam();
    const testsupport::PublicLocation& at = testsupport::publicLocation("1e50");
    const mpq_class x = Decimal::parse(at.re).rational(), y = Decimal::parse(at.im).rational();
    DeepInputs in;
    in.type = c.type;
    in.maxIter = at.maxIter;
    in.jx = Decimal::parse(at.re);
    in.jy = Decimal::parse(at.im);
    const ReferenceOrbit orbit(x, y, in, 256);
    ASSERT_GT(orbit.size(), 100000u);

    BigFloat zx(kExactBits), zy(kExactBits), cx(kExactBits), cy(kExactBits);
    StepScratch scratch(kExactBits);
    mpfr_set_q(cx.get(), (c.type == kMandelbrot ? orbit.startX() : x).get_mpq_t(), MPFR_RNDN);
    mpfr_set_q(cy.get(), (c.type == kMandelbrot ? orbit.startY() : y).get_mpq_t(), MPFR_RNDN);
    if (c.type == kMandelbrot) {
        mpfr_set_zero(zx.get(), 1);
        mpfr_set_zero(zy.get(), 1);
    } else {
        mpfr_set_q(zx.get(), orbit.startX().get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(zy.get(), orbit.startY().get_mpq_t(), MPFR_RNDN);
    }
    double driftAboveStorage = 0; // the largest share of a double-double error past its storage
    for (std::size_t n = 0; n < orbit.size(); ++n) {
        const NearPoint& near = orbit.near(n);
        const PrecisePoint& precise = orbit.precise(n);
        ASSERT_LE(distanceUp(zx, zy, near.x, 0, near.y, 0), near.error) << c.name << " " << n;
        ASSERT_LE(distanceUp(zx, zy, near.x, precise.xLow, near.y, precise.yLow), precise.error)
            << c.name << " " << n;
        const double storage = 0x1p-100 * (std::fabs(near.x) + std::fabs(near.y)) + 0x1p-1000;
        driftAboveStorage = std::max(driftAboveStorage, precise.error / storage);
        mandelbrotStep(zx, zy, cx, cy, scratch);
    }
    // Else the steps' bits would decide nothing the checks can see.
    EXPECT_GT(driftAboveStorage, 0x1p20) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Orbits, ReferenceSteps,
                         testing::Values(BitsCase{"Mandelbrot", kMandelbrot},
                                         BitsCase{"Julia", kJulia}),
                         testsupport::caseName);

} // namespace
} // namespace fractal
