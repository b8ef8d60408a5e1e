/*
 * Checks the rules by which a film zooms from a start view to a target view: where each frame's
 * edges lie, how its iteration limit grows, whether a target can be reached at all, and when a
 * view needs the deep mode. Frame views are computed from a Film and a frame number counted from
 * 0, with the first and last frames equal to the two given views. Edges are compared as exact
 * decimals or their text, and doubles come in only for ratios and logarithms.
 */
#include "deep/deep_error.h"
#include "deep/film.h"
#include "deep/location.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace fractal;

namespace {

// The text must be one that parseDeepView accepts, with its edges in the order xmin, xmax, ymin,
// ymax, as there is no fallback for a rejected one.
DeepView view(const char* text) {
    return *parseDeepView(text);
}

// Leaves the iteration limits as Film sets them, since the tests that use it look only at frame
// views.
Film filmOf(const char* start, const char* target, int frames) {
    Film film;
    film.start = view(start);
    film.target = view(target);
    film.frameCount = frames;
    return film;
}

struct FrameCase {
    std::string name;
    const char* start;
    const char* target;
    int frames;
    int k;
    // Compared as text, so the number of digits printed counts as well as the value.
    const char* expected;
};

class FrameViewTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameViewTest, IsTheExactDecimalTheRuleGives) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(viewText(frameView(filmOf(c.start, c.target, c.frames), c.k)), c.expected);
}

// Sizes move evenly in their logarithm. From width 4 to 0.04 in three frames, the middle one is
// sqrt(4 * 0.04) = 0.4 wide, hence -0.2 to 0.2. Off centre, 10 shrinks to 0.1 with a middle width
// of 1; the still point 1/0.99 = 1.0101 lies 0.10101 of the way in, so the low edge is 1.0101 -
// 0.10101 = 0.90909.
INSTANTIATE_TEST_SUITE_P(
    Film, FrameViewTest,
    testing::Values(
        FrameCase{"FirstFrameIsTheStartAsGiven", "-2.1,0.9,-1.2,1.2", "-0.75,-0.74,0.1,0.108", 9, 0,
                  "-2.1,0.9,-1.2,1.2"},
        FrameCase{"LastFrameIsTheTargetAsGiven", "-2.1,0.9,-1.2,1.2", "-0.75,-0.74,0.1,0.108", 9, 8,
                  "-0.75,-0.74,0.1,0.108"},
        FrameCase{"CentredZoomHalvesTheLogOfTheSizeMidway", "-2,2,-2,2", "-0.02,0.02,-0.02,0.02", 3,
                  1, "-0.2,0.2,-0.2,0.2"},
        // The still point is 1/0.99 on x and 2/0.99 on y: a tenth and a fifth of the way in.
        FrameCase{"OffCentreZoomKeepsItsStillPointOnTheSameSpot", "0,10,0,10", "1,1.1,2,2.1", 3, 1,
                  "0.909090909090909090909091,1.909090909090909090909091,"
                  "1.818181818181818181818182,2.818181818181818181818182"},
        FrameCase{"IrrationalSizesRoundToTwentyFourDigits", "0,1,0,1", "0,0.5,0,0.5", 3, 1,
                  "0,0.707106781186547524400844,0,0.707106781186547524400844"}),
    testsupport::caseName);

struct EdgeCase {
    std::string name;
    const char* start;
    const char* target;
    int frames;
};

class FilmEdgeTest : public testing::TestWithParam<EdgeCase> {};

// A frame holds the target, so that the zoom never overshoots it and the film's one reference
// orbit serves every frame, and lies inside the start, even where rounding a frame's edges to
// kFilmDigits digits would move them past an edge of either.
TEST_P(FilmEdgeTest, EveryFrameLiesInsideTheStartAndHoldsTheTarget) {
    const EdgeCase& c = GetParam();
    const Film film = filmOf(c.start, c.target, c.frames);
    for (int k = 0; k < film.frameCount; ++k) {
        const DeepView frame = frameView(film, k);
        // The comparisons allow equality because a target may share an edge with the start, and
        // then each frame between them has to have exactly that edge too.
        EXPECT_TRUE(film.start.xmin <= frame.xmin && frame.xmax <= film.start.xmax &&
                    film.start.ymin <= frame.ymin && frame.ymax <= film.start.ymax)
            << "frame " << k << ": " << viewText(frame);
        EXPECT_TRUE(frame.xmin <= film.target.xmin && film.target.xmax <= frame.xmax &&
                    frame.ymin <= film.target.ymin && film.target.ymax <= frame.ymax)
            << "frame " << k << ": " << viewText(frame);
    }
    EXPECT_EQ(viewText(frameView(film, 0)), viewText(film.start));
    EXPECT_EQ(viewText(frameView(film, film.frameCount - 1)), viewText(film.target));
}

// Plain rounding would fail on the low edges: 0.12345678901234567890123444 cut to 24 digits is
// 0.123456789012345678901234, which lies below the start's edge and so outside the start.
INSTANTIATE_TEST_SUITE_P(
    Film, FilmEdgeTest,
    testing::Values(
        EdgeCase{"AZoomIntoTheMiddle", "-2.1,0.9,-1.2,1.2", "-0.75,-0.74,0.1,0.108", 9},
        // The still point is the start's low corner, which has more digits than frame 1 keeps.
        EdgeCase{"ATargetOnTheStartsLowEdgesFinerThanAFrame",
                 "0.12345678901234567890123444,1.12345678901234567890123444,"
                 "-0.12345678901234567890123444,0.87654321098765432109876556",
                 "0.12345678901234567890123444,0.62345678901234567890123444,"
                 "-0.12345678901234567890123444,0.37654321098765432109876556",
                 3},
        EdgeCase{"ATargetOnTheStartsHighEdgesFinerThanAFrame",
                 "-1.00000000000000000000000007,0.00000000000000000000000007,"
                 "-1.00000000000000000000000007,0.00000000000000000000000007",
                 "-0.5,0.00000000000000000000000007,-0.5,0.00000000000000000000000007", 3},
        // Frame 8's size, rounded to 24 digits, would come out below the target's.
        EdgeCase{"ATargetNearlyAsLargeAsTheStart", "0,1,0,1",
                 "0,0.9999999999999999999999981,0,0.9999999999999999999999981", 10},
        EdgeCase{"ATargetInACorner", "-2,2,-2,2",
                 "1.99999999999999999999999999,2,-2,-1.99999999999999999999999999", 5}),
    testsupport::caseName);

// Ten decades a frame down to a target as deep as a decimal goes: the frame before the target
// would need digits 24 places finer than its size, past the decimals' reach.
TEST(Film, AFrameDeeperThanDecimalsReachFailsWithItsOwnMessage) {
    const std::string edge = "1e-" + std::to_string(Decimal::kMaxExponent);
    const std::string target = "0," + edge + ",0," + edge;
    // With N for kMaxExponent, N / 10 steps lead from a width of 2 to 1e-N. The frame before the
    // last is then about 1e-(N - 10) wide, and 24 digits of that reach to about 1e-(N + 14), past
    // the limit.
    const int frames = static_cast<int>(Decimal::kMaxExponent / 10 + 1);
    const Film film = filmOf("-1,1,-1,1", target.c_str(), frames);
    // The last frame is the target as given, with no edge to round, so it succeeds although it is
    // deeper than the frame that fails.
    EXPECT_NO_THROW(frameView(film, frames - 1));
    EXPECT_NO_THROW(frameView(film, frames / 2));
    try {
        frameView(film, frames - 2);
        FAIL() << "the frame before the target has edges past the decimals' reach";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), kFrameTooDeep);
    }
}

// Subtracts exactly and stays rational, because at a width near 1e-50 the two edges would be the
// same double.
mpq_class width(const DeepView& v) {
    return (v.xmax - v.xmin).rational();
}

// Recomputes the zoom's factor and still point from the two end views alone, then holds every pair
// of neighbouring frames to them. Only x is measured.
TEST(Film, EveryFrameShrinksByTheSameFactorAboutOnePointThatStaysStill) {
    const Location target{Decimal::parse("-0.75"), Decimal::parse("0.1"), Decimal::parse("1e50"),
                          std::nullopt};
    Film film = filmOf("-2.1,0.9,-1.2,1.2", "0,0,0,0", 40);
    // Replaces the placeholder target. A picture of 500 by 400 has the same shape as the start, 3
    // by 2.4, so both axes shrink by the same factor.
    film.target = locationView(target, {500, 400});
    const mpq_class ratio = width(film.target) / width(film.start);
    // 40 frames make 39 steps.
    const double stepLog = std::log(ratio.get_d()) / 39;
    const mpq_class start = film.start.xmin.rational();
    // The fixed point of the map that carries the start onto the target, x -> target.xmin + ratio
    // * (x - start.xmin). For 0 to 10 going to 1 to 1.1, the ratio is 0.01 and the point is 1 /
    // 0.99.
    const mpq_class still = (film.target.xmin.rational() - ratio * start) / (1 - ratio);
    const double place = mpq_class((still - start) / width(film.start)).get_d();
    for (int k = 0; k + 1 < film.frameCount; ++k) {
        const DeepView here = frameView(film, k);
        const double step = mpq_class(width(frameView(film, k + 1)) / width(here)).get_d();
        EXPECT_NEAR(std::log(step), stepLog, 1e-12) << "frame " << k;
        // Worked out in rationals up to the final division, since the distance from the edge to
        // the still point is as small as the frame itself.
        const mpq_class placeHere = (still - here.xmin.rational()) / width(here);
        EXPECT_NEAR(placeHere.get_d(), place, 1e-15) << "frame " << k;
    }
}

TEST(Film, AFrameIsTheSameWhateverWasComputedBefore) {
    const Film film = filmOf("-2.1,0.9,-1.2,1.2", "-0.7435,-0.7434,0.1314,0.1315", 300);
    const std::string alone = viewText(frameView(film, 217));
    // The results are dropped; these calls only stand between the two computations of frame 217,
    // which is not among the multiples of 37 asked for here.
    for (int k = 0; k < 300; k += 37)
        frameView(film, k);
    EXPECT_EQ(viewText(frameView(film, 217)), alone);
}

struct MaxIterCase {
    std::string name;
    int from;
    std::int64_t to;
    int frames;
    int k;
    int expected;
};

class FrameMaxIterTest : public testing::TestWithParam<MaxIterCase> {};

// Sets only the frame count and the two limits, which is all the rule depends on.
TEST_P(FrameMaxIterTest, GrowsLinearlyInTheFrameNumberRoundedHalfUp) {
    const MaxIterCase& c = GetParam();
    Film film;
    film.frameCount = c.frames;
    film.maxIterFrom = c.from;
    film.maxIterTo = c.to;
    EXPECT_EQ(frameMaxIter(film, c.k), c.expected);
}

// Halves go to the larger number, not away from the start value: 100 to 101 and 101 to 100 both
// pass 100.5 midway and both give 101. From 0 to 10 in four frames, frame 1 is 3.33 and gives 3,
// and frame 2 is 6.67 and gives 7.
INSTANTIATE_TEST_SUITE_P(
    Film, FrameMaxIterTest,
    testing::Values(MaxIterCase{"FirstFrameTakesTheStartValue", 100, 263010, 300, 0, 100},
                    MaxIterCase{"LastFrameTakesTheTargetValue", 100, 263010, 300, 299, 263010},
                    MaxIterCase{"MidwayIsTheMean", 100, 300, 3, 1, 200},
                    MaxIterCase{"AHalfRoundsUp", 100, 101, 3, 1, 101},
                    MaxIterCase{"AHalfRoundsUpWhenFalling", 101, 100, 3, 1, 101},
                    MaxIterCase{"BelowAHalfRoundsDown", 0, 10, 4, 1, 3},
                    MaxIterCase{"AboveAHalfRoundsUp", 0, 10, 4, 2, 7}),
    testsupport::caseName);

struct ReachCase {
    std::string name;
    const char* target;
    bool expected;
};

class ReachesTest : public testing::TestWithParam<ReachCase> {};

TEST_P(ReachesTest, OnlyASmallerViewInsideTheStart) {
    const ReachCase& c = GetParam();
    EXPECT_EQ(reaches(view("-2,2,-1,1"), view(c.target)), c.expected);
}

// Shared edges are allowed but a shared size is not: -2,-1,0.5,1 touches two edges and is reached,
// while -2,2,-0.5,0.5 is half as high yet just as wide and is not. A target without width has no
// finite zoom towards it.
INSTANTIATE_TEST_SUITE_P(Film, ReachesTest,
                         testing::Values(ReachCase{"Inside", "-1,1,-0.5,0.5", true},
                                         ReachCase{"TouchingTheEdges", "-2,-1,0.5,1", true},
                                         ReachCase{"PastAnEdge", "1.5,2.5,0,0.5", false},
                                         ReachCase{"TheStartItself", "-2,2,-1,1", false},
                                         ReachCase{"AsWideAsTheStart", "-2,2,-0.5,0.5", false},
                                         ReachCase{"EmptyOnOneAxis", "0,0,0,0.1", false}),
                         testsupport::caseName);

struct DepthCase {
    std::string name;
    const char* view;
    bool expected;
};

class NeedsDeepTest : public testing::TestWithParam<DepthCase> {};

// At 64 pixels across, a width of 1e-10 gives pixels of 1.6e-12 and stays with doubles, while
// 1e-13 gives 1.6e-15 and does not. Doubles just below 0.75 are 1.1e-16 apart, so the switch comes
// while a pixel still spans about 14 of them.
TEST_P(NeedsDeepTest, WhenDoublesCannotSeparateThePixels) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(needsDeep(view(c.view), {64, 48}), c.expected);
}

// In the last row doubles near 0 could tell the pixels apart, but the orbit adds them to values of
// ordinary size, where steps of 1e-22 vanish.
INSTANTIATE_TEST_SUITE_P(
    Film, NeedsDeepTest,
    testing::Values(
        DepthCase{"ThePreset", "-2.1,0.9,-1.2,1.2", false},
        DepthCase{"TenDigitsDeep", "-0.75,-0.7499999999,0.1,0.1000000001", false},
        DepthCase{"ThirteenDigitsDeep", "-0.75,-0.7499999999999,0.1,0.1000000000001", true},
        DepthCase{"NearZeroMeasuredAgainstTheOrbitNotTheView", "0,1e-20,0,1e-20", true}),
    testsupport::caseName);

} // namespace
