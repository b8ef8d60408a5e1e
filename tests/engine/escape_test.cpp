/*
 * Checks escape counts, colours, overflow errors and progress values against worked numbers. A
 * pixel becomes a starting orbit, which is stepped and tested until it escapes or the limit runs
 * out; the resulting count then goes through the colour formula. A count is the number of steps
 * finished without escaping, so 0 means the first step escaped and maxIter + 1 means the orbit
 * stayed. Colour and progress are also tested alone, on values that fall at or beside a half.
 */
#include "engine/color_value.h"
#include "engine/escape.h"
#include "engine/view.h"
#include "tests/support/fractal_inputs.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

using namespace fractal;
using namespace testsupport;

namespace {

// Places the pixel in the preset view of the inputs' own type, so view and formula always match.
// No colour is computed, which lets a limit of 0 be counted without an error.
std::int64_t countAt(const RenderInputs& in, int i, int j) {
    return pixelCount(preset(in.type), in, escapeTest(in), i, j);
}

} // namespace

struct PixelCase {
    const char* name;
    // i is the column, 0 to 499, and j the row, 0 to 399.
    int type, i, j;
    std::int64_t count;
    TColor color;
};
class PresetPixel : public testing::TestWithParam<PixelCase> {};

TEST_P(PresetPixel, HasItsCountAndColourAtMaxIter30) {
    const PixelCase& c = GetParam();
    const RenderInputs in = inputs(c.type, 30);
    const std::int64_t count = countAt(in, c.i, c.j);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(colorValue(count, 30), c.color);
}

// A staying pixel has count 31 at limit 30, one past the limit, which takes its colour below zero:
// 65535 - 31 * 2184.5 = -2184.5, rounded to the even -2184.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, PresetPixel,
    testing::Values(PixelCase{"MandelbrotCornerEscapesAtOnce", kMandelbrot, 0, 0, 0, 65535},
                    PixelCase{"MandelbrotOriginStays", kMandelbrot, 350, 200, 31, -2184},
                    PixelCase{"MandelbrotLastPixelEscapesSecond", kMandelbrot, 499, 399, 1, 63350},
                    PixelCase{"JuliaCornerEscapesAtOnce", kJulia, 0, 0, 0, 65535},
                    PixelCase{"JuliaCentreStays", kJulia, 250, 200, 31, -2184},
                    PixelCase{"JuliaLastPixelEscapesAtOnce", kJulia, 499, 399, 0, 65535},
                    PixelCase{"AnyOtherTypeIsJulia", 7, 250, 200, 31, -2184}),
    testsupport::caseName);

struct ColorCase {
    const char* name;
    // 64 bits wide because a staying orbit at INT_MAX counts 2147483648, one more than an int
    // holds.
    std::int64_t count;
    int maxIter;
    TColor color;
};
class ColorValue : public testing::TestWithParam<ColorCase> {};

// At limit 30 each count takes off 65535 / 30 = 2184.5. Count 1 gives 63350.5, which goes down to
// 63350; count 3 gives 58981.5, which goes up to 58982.
TEST_P(ColorValue, RoundsTheExtendedResultTiesToEven) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(colorValue(c.count, c.maxIter), c.color);
}

// Odd counts at 30 land on or near halves, where double arithmetic rounds the other way.
INSTANTIATE_TEST_SUITE_P(
    Counts, ColorValue,
    testing::Values(ColorCase{"Zero", 0, 30, 65535}, ColorCase{"One", 1, 30, 63350},
                    ColorCase{"Two", 2, 30, 61166}, ColorCase{"Three", 3, 30, 58982},
                    ColorCase{"Seven", 7, 30, 50244}, ColorCase{"TwentyOne", 21, 30, 19660},
                    ColorCase{"TwentyFive", 25, 30, 10923}, ColorCase{"TwentyNine", 29, 30, 2185},
                    ColorCase{"MaxIter", 30, 30, 0}, ColorCase{"StayedAt30", 31, 30, -2184},
                    ColorCase{"StayedAtMaxIter1", 2, 1, -65535},
                    ColorCase{"StayedAtMaxIter2", 3, 2, -32768},
                    ColorCase{"NegativeMaxIterNoStep", 0, -5, 65535},
                    ColorCase{"StayedAtLargestMaxIter", 2147483648LL, INT_MAX, 0}),
    testsupport::caseName);

// 0 / 0 and 1 / 0 are different floating point errors, so the count decides which message appears.
TEST(ColorValue, MaxIterZeroDividesByZero) {
    EXPECT_EQ(errorOf([] { colorValue(0, 0); }), "Invalid floating point operation");
    EXPECT_EQ(errorOf([] { colorValue(1, 0); }), "Floating point division by zero");
}

TEST(EscapeCount, SmallMaxIterStopsAfterMaxIterPlusOneSteps) {
    // (350, 200) never escapes: the count is the number of steps allowed.
    for (int maxIter : {0, 1, 2, 5}) {
        EXPECT_EQ(countAt(inputs(kMandelbrot, maxIter), 350, 200), maxIter + 1) << maxIter;
    }
}

TEST(EscapeCount, NegativeMaxIterTakesNoStep) {
    // This orbit would overflow at its first step.
    const Orbit huge{1e300, 1e300, 0, 0};
    // Squaring 1e300 would raise an overflow error, so a plain 0 shows that the orbit was never
    // stepped.
    EXPECT_EQ(escapeCount(huge, {0, 0, 4}, -1), 0);
    EXPECT_EQ(escapeCount(huge, {0, 0, 4}, INT_MIN), 0);
}

TEST(EscapeCount, EqualityWithTheBoundGoesOn) {
    // c = 2: z' = 2, |z'|^2 = 4 is not beyond 4; the next step reaches 6 and escapes.
    EXPECT_EQ(escapeCount({0, 0, 2, 0}, {0, 0, 4}, 30), 1);
    // The next double above 2: its square is already beyond 4, so the first step escapes.
    EXPECT_EQ(escapeCount({0, 0, 2.0000000000000004, 0}, {0, 0, 4}, 30), 0);
}

TEST(Overflow, AHugeJuliaOriginOverflowsInTheSecondStep) {
    const RenderInputs in = inputs(kJulia, 30, 2e154, 0);
    const Point p = pixelPoint(preset(kJulia), 0, 0);
    Orbit z = startOrbit(in, p.x, p.y);
    // Both calls advance the same z, so their order matters. The first leaves z near 2e154, close
    // to the test's centre; the second squares that to about 4e308, past the largest double.
    EXPECT_FALSE(escapes(z, escapeTest(in)));
    EXPECT_EQ(errorOf([&] { escapes(z, escapeTest(in)); }), "Floating point overflow");
}

TEST(Overflow, OriginModulusItselfCanOverflow) {
    // The square of DBL_MAX is far outside the double range, yet the root fits again; only a final
    // result too large for a double is an error.
    EXPECT_EQ(juliaRadius(DBL_MAX, 0), DBL_MAX);
    EXPECT_EQ(errorOf([] { juliaRadius(DBL_MAX, DBL_MAX / 2); }), "Floating point overflow");
    EXPECT_EQ(juliaRadius(-3, 4), 5);
}

struct ProgressCase {
    const char* name;
    int i, j, position;
};
class Progress : public testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, RoundsTiesToEven) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(progressValue(c.i, c.j), c.position);
}

// Pixels are numbered down each column, i * 400 + j, and 2000 of them make one percent. (2, 200)
// is pixel 1000, or 0.5, which goes to 0; (497, 200) is pixel 199000, or 99.5, which goes to 100.
INSTANTIATE_TEST_SUITE_P(Pixels, Progress,
                         testing::Values(ProgressCase{"First", 0, 0, 0},
                                         ProgressCase{"HalfRoundsDownToEven", 2, 200, 0},
                                         ProgressCase{"PastHalf", 2, 201, 1},
                                         ProgressCase{"JustBelow99Point5", 497, 199, 99},
                                         ProgressCase{"NinetyNinePointFiveRoundsUp", 497, 200, 100},
                                         ProgressCase{"Last", 499, 399, 100}),
                         testsupport::caseName);
