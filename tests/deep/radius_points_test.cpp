// The escape test from a reference point kept in MPFR, where doubles cannot tell.
#include "deep/radius_points.h"

#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

using namespace fractal;

namespace {

struct RadiusCase {
    const char* name;
    double zx;        // Z_m, exactly at 400 bits: 2 + zx 2^-200
    double dx, dxLow; // δ̃'s real part and its low half, times 2^-200
    double error;     // E, times 2^-200
    double drift;     // the point's, times 2^-200
    RadiusSide side;
};

class RadiusSides : public testing::TestWithParam<RadiusCase> {};

// Z_m = 2 + a few 2^-200 on the real axis, 400 bits: far past what a double tells of 2.
TEST_P(RadiusSides, AreToldOnlyWhenTheBoundLiesOnOneSide) {
    const RadiusCase& c = GetParam();
    const FloatExp unit = FloatExp::normalized(0.5, -199);
    RadiusPoint point{3, BigFloat(400), BigFloat(400), FloatExp(c.drift) * unit};
    mpfr_set_d(point.x.get(), c.zx, MPFR_RNDN);
    mpfr_mul_2si(point.x.get(), point.x.get(), -200, MPFR_RNDN);
    mpfr_add_ui(point.x.get(), point.x.get(), 2, MPFR_RNDN);
    mpfr_set_zero(point.y.get(), 1);
    EXPECT_EQ(radiusSide(point, FloatExp(c.dx) * unit, 0, FloatExp(c.dxLow) * unit, 0,
                         FloatExp(c.error) * unit),
              c.side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RadiusSides,
    testing::Values(
        RadiusCase{"OnTheRadiusStays", 0, 0, 0, 0, 0, RadiusSide::Inside},
        RadiusCase{"OnTheRadiusWithAnyErrorIsUnsure", 0, 0, 0, 1e-3, 0, RadiusSide::Unsure},
        RadiusCase{"OnTheRadiusWithAnyDriftIsUnsure", 0, 0, 0, 0, 1e-3, RadiusSide::Unsure},
        RadiusCase{"PastItByMoreThanTheBoundEscapes", 0, 3, 0, 2, 0.5, RadiusSide::Outside},
        RadiusCase{"PastItByTheBoundIsUnsure", 0, 3, 0, 2, 1, RadiusSide::Unsure},
        RadiusCase{"InsideByMoreThanTheBoundStays", 1, -4, 0, 1, 1, RadiusSide::Inside},
        RadiusCase{"TheLowHalfCounts", 0, 0, 2, 1, 0, RadiusSide::Outside},
        RadiusCase{"TheReferenceAloneCanCarryItOut", 5, 0, 0, 4, 0, RadiusSide::Outside}),
    testsupport::caseName);

} // namespace
