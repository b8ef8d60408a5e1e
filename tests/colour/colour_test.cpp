/*
 * Checks how an iteration count becomes a colour in three stages: a position in a palette, a
 * smoothing fraction, and the finished pixel. The first two are tables of cases, each run through
 * one parameterised test. The tests at the end call pixelColour, which takes a Colouring, the
 * palette that paletteOf gives for it or one passed directly, a count, a fraction and the
 * iteration limit.
 */
#include "colour/colouring.h"
#include "colour/palette.h"
#include "colour/smooth_count.h"
#include "engine/error.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fractal;
using namespace testsupport;

namespace {

// Black, white and pure red: each channel's blend shows apart.
Palette threeStops(double density = 3, double offset = 0) {
    // Three stops over a density of 3 lie one count apart: 0 is black, 1 white, 2 red.
    return {{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}, density, offset};
}

struct ColourCase {
    const char* name;
    Palette palette;
    double count;
    Rgb expected;
};

class PaletteColours : public testing::TestWithParam<ColourCase> {};

TEST_P(PaletteColours, FallBetweenTheirStops) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(paletteColour(c.palette, c.count), c.expected);
}

// With density 30 the stops lie 10 counts apart, so count 10 is white. Count -2 wraps to -2 + 3 =
// 1, also white. At 2.5 red is halfway back to black, 127.5, which rounds up to 128.
INSTANTIATE_TEST_SUITE_P(
    Palette, PaletteColours,
    testing::Values(
        ColourCase{"FirstStopAtZero", threeStops(), 0, {0, 0, 0}},
        ColourCase{"EachStopAtItsCount", threeStops(), 1, {255, 255, 255}},
        ColourCase{"HalfwayRoundsToNearest", threeStops(), 0.5, {128, 128, 128}},
        ColourCase{"LastStopBlendsBackIntoTheFirst", threeStops(), 2.5, {128, 0, 0}},
        ColourCase{"ACycleLaterIsTheSame", threeStops(), 3 + 1, {255, 255, 255}},
        ColourCase{"NegativeCountsCycleToo", threeStops(), -2, {255, 255, 255}},
        ColourCase{"DensityStretchesTheCycle", threeStops(30), 10, {255, 255, 255}},
        ColourCase{"OffsetShiftsTheCount", threeStops(3, 1), 0, {255, 255, 255}},
        ColourCase{"OneStopIsEveryColour", Palette{{{9, 8, 7}}, 5, 0}, 3.3, {9, 8, 7}},
        // Just below a whole cycle the position rounds onto the cycle's end: the first stop.
        ColourCase{"JustBelowACycleIsItsStart", threeStops(), std::nextafter(3.0, 0.0), {0, 0, 0}}),
    caseName);

TEST(BuiltInPalettes, EveryNameGivesAPaletteWithStops) {
    // An empty list would let the loop below pass without checking a name.
    ASSERT_FALSE(builtInPaletteNames().empty());
    for (const std::string_view name : builtInPaletteNames()) {
        const std::optional<Palette> palette = builtInPalette(name);
        ASSERT_TRUE(palette) << name;
        EXPECT_FALSE(palette->stops.empty()) << name;
    }
    EXPECT_TRUE(builtInPalette(kDefaultPalette));
    EXPECT_FALSE(builtInPalette("no such palette"));
}

struct FractionCase {
    const char* name;
    double squaredDistance;
    double bound;
    float expected;
};

class SmoothFractions : public testing::TestWithParam<FractionCase> {};

TEST_P(SmoothFractions, StayInTheUnitInterval) {
    const FractionCase& c = GetParam();
    const float fraction = smoothFraction(c.squaredDistance, c.bound);
    EXPECT_FLOAT_EQ(fraction, c.expected);
    EXPECT_GE(fraction, 0.0f);
    // EXPECT_FLOAT_EQ accepts up to 4 ULPs of difference, so 1.0f would pass as kBelowOne; this
    // strict check rules it out.
    EXPECT_LT(fraction, 1.0f);
}

constexpr float kBelowOne = 0x1.fffffep-1f;

// At 16 with bound 4 the ratio of logs is 2, so the fraction is 1 - log2 2 = 0. By the same
// formula 1e300 gives about -8, which has to be held at 0.
INSTANTIATE_TEST_SUITE_P(
    Smooth, SmoothFractions,
    testing::Values(
        // Just past the bound the next count is near: the fraction nears 1, and stays below.
        FractionCase{"JustPastTheBoundIsAlmostOne", std::nextafter(4.0, 5.0), 4, kBelowOne},
        FractionCase{"AtTheBoundsSquareIsZero", 16, 4, 0},
        // log 8 / log 4 = 1.5: 1 - log2 1.5.
        FractionCase{"BetweenByTheLogOfTheLog", 8, 4, static_cast<float>(1 - std::log2(1.5))},
        FractionCase{"PastTheSquareIsZero", 1e300, 4, 0}, FractionCase{"JuliasBound", 25, 5, 0},
        FractionCase{"NaNIsZero", std::numeric_limits<double>::quiet_NaN(), 4, 0}),
    caseName);

TEST(PixelColour, WithoutAPaletteIsTheWindowsColourValue) {
    const Colouring plain;
    const Palette unused = paletteOf(plain);
    for (const std::int64_t count : {0, 7, 30, 31})
        EXPECT_EQ(pixelColour(plain, unused, count, 0.5f, 30), colorValue(count, 30)) << count;
    EXPECT_THROW(pixelColour(plain, unused, 0, 0, 0), Error); // as colorValue for MaxIter 0
}

TEST(PixelColour, APaletteColoursEscapesAndLeavesTheRestBlack) {
    const Colouring banded{false, threeStops()};
    const Colouring smooth{true, threeStops()};
    EXPECT_EQ(pixelColour(banded, threeStops(), 1, 0.5f, 30), colourValue({255, 255, 255}));
    // Count 1 plus fraction 0.5 is position 1.5, halfway from white to red; the banded case above
    // leaves the fraction out.
    EXPECT_EQ(pixelColour(smooth, threeStops(), 1, 0.5f, 30), colourValue({255, 128, 128}));
    // Position 31.5 would wrap to 1.5 and give the colour above, so black shows that a count past
    // the limit takes nothing from the palette.
    EXPECT_EQ(pixelColour(smooth, threeStops(), 31, 0.5f, 30), colourValue({0, 0, 0}));
    EXPECT_NO_THROW(pixelColour(smooth, threeStops(), 0, 0, 0)); // no division by MaxIter
}

TEST(PixelColour, SmoothWithoutAPaletteTakesTheDefaultOne) {
    EXPECT_EQ(paletteOf(Colouring{true, std::nullopt}), *builtInPalette(kDefaultPalette));
}

} // namespace
