#include "engine/axis_step.h"
#include "engine/portable_extended.h"
#include "tests/support/step_samples.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace fractal;

// Orbits near the axis, drawn down to the smallest subnormal, step and test as every orbit does,
// in the build's arithmetic and in the portable one.
TEST(AxisStep, GivesTheStepAndTheTestOfEveryOrbit) {
    Samples samples(20261217);
    constexpr int kDraws = 1 << 20;
    long taken = 0, subnormal = 0, zero = 0;
    for (int n = 0; n < kDraws; ++n) {
        const Sample drawn = samples.next(9);
        if (!stepsNearAxis(drawn.z))
            continue;
        ++taken;
        Orbit expected = drawn.z, nearAxis = drawn.z, portable = drawn.z;
        advance(expected);
        advanceNearAxis<Extended>(nearAxis);
        advanceNearAxis<PortableExtended>(portable);
        const auto where = [&] {
            return ::testing::Message() << "z = (" << drawn.z.zx << ", " << drawn.z.zy << "), c = ("
                                        << drawn.z.cx << ", " << drawn.z.cy << ")";
        };
        ASSERT_TRUE(sameBits(nearAxis.zx, expected.zx) && sameBits(nearAxis.zy, expected.zy))
            << where() << ": (" << nearAxis.zx << ", " << nearAxis.zy << ") != (" << expected.zx
            << ", " << expected.zy << ")";
        ASSERT_TRUE(sameBits(portable.zx, expected.zx) && sameBits(portable.zy, expected.zy))
            << where() << ", portable";
        ASSERT_EQ(outside(drawn.z.zx, 0.0, drawn.test), outside(drawn.z.zx, drawn.z.zy, drawn.test))
            << where();
        subnormal += std::fabs(expected.zy) < DBL_MIN && expected.zy != 0;
        zero += expected.zy == 0;
    }
    // The draws reach the subnormal grid, and values that round to a zero there.
    EXPECT_GT(taken, kDraws / 2);
    EXPECT_GT(subnormal, kDraws / 10);
    EXPECT_GT(zero, 100);
}

// Which orbits the step takes: the bounds of its range are where its reasoning ends.
TEST(AxisStep, TakesOrbitsOnTheAxisWithATinyZyAndAnOrdinaryZx) {
    const struct {
        Orbit z;
        bool taken;
    } cases[] = {
        {{-0.37, 0x1p-1074, -0.5, 0.0}, true},
        {{-0.37, -0x1p-451, -0.5, -0.0}, true},
        {{-0.37, 0x1p-450, -0.5, 0.0}, false},
        {{-0.37, 0.0, -0.5, 0.0}, false}, // a zero needs no scaling
        {{-0.37, -0.0, -0.5, 0.0}, false},
        {{-0.37, 0x1p-600, -0.5, 0x1p-1074}, false}, // c off the axis
        {{0x1p-100, 0x1p-600, -0.5, 0.0}, true},
        {{0x1.fffffffffffffp-101, 0x1p-600, -0.5, 0.0}, false},
        {{-0x1p100, 0x1p-600, -0.5, 0.0}, true},
        {{0x1.0000000000001p100, 0x1p-600, -0.5, 0.0}, false},
        {{NAN, 0x1p-600, -0.5, 0.0}, false},
        {{INFINITY, 0x1p-600, -0.5, 0.0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepsNearAxis(c.z), c.taken) << c.z.zx << ", " << c.z.zy << ", " << c.z.cy;
}
