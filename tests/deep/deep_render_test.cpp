#include "deep/deep_render.h"
#include "deep/direct_iteration.h"
#include "deep/location.h"
#include "deep/verify.h"
#include "tests/support/public_locations.h"
#include "tests/support/seahorse_julia.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace fractal;

namespace {

struct DeepCase {
    const char* name;
    int type;
    int depth; // the picture's half-height is 10^-depth
    int maxIter;
    std::int64_t samples;  // pixels checked in ball arithmetic
    int minDistinctCounts; // the picture shows something, or the check would prove little
};

constexpr PictureSize kSize{64, 48};

DeepInputs inputsOf(const DeepCase& c) {
    DeepInputs in;
    in.type = c.type;
    in.maxIter = c.maxIter;
    // The origin i: its Julia set is a dendrite through i, detailed at every depth.
    in.jx = Decimal::parse("0");
    in.jy = Decimal::parse("1");
    return in;
}

// Near the Misiurewicz point i, where the set and the Julia set of i show detail at any depth,
// centred a little off it so that the picture has no symmetry to hide a fault.
DeepView viewOf(const DeepCase& c) {
    const Decimal offset = Decimal::parse("1e-" + std::to_string(c.depth + 1));
    const Location location{offset * 3, Decimal(1) + offset * 2,
                            Decimal::parse("2e" + std::to_string(c.depth)), std::nullopt};
    return locationView(location, kSize);
}

class DeepPictures : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepPictures, EverySampledPixelAgreesWithTheBallCheck) {
    const DeepCase& c = GetParam();
    const DeepView view = viewOf(c);
    const DeepInputs in = inputsOf(c);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(kSize.width) * kSize.height);
    const DeepStatistics statistics = deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t count) { counts[i * kSize.height + j] = count; },
        {0, kSize});
    const VerifyReport report = verifyDeep(
        view, in, kSize, c.samples, [&](int i, int j) { return counts[i * kSize.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
    EXPECT_EQ(report.agree, c.samples) << verifyText(report);
    EXPECT_GE(std::set<std::int64_t>(counts.begin(), counts.end()).size(),
              static_cast<std::size_t>(c.minDistinctCounts));
    RecordProperty("ballPixels", static_cast<int>(statistics.ballPixels));
    RecordProperty("referenceLength", static_cast<int>(statistics.referenceLength));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DeepPictures,
    testing::Values(DeepCase{"Mandelbrot1e20", kMandelbrot, 20, 1000, 3072, 20},
                    DeepCase{"Julia1e20", kJulia, 20, 1000, 3072, 20},
                    DeepCase{"Mandelbrot1e50", kMandelbrot, 50, 2000, 1000, 20},
                    DeepCase{"Julia1e50", kJulia, 50, 2000, 1000, 20},
                    DeepCase{"Mandelbrot1e300", kMandelbrot, 300, 5000, 200, 20},
                    DeepCase{"Julia1e300", kJulia, 300, 5000, 200, 20},
                    DeepCase{"Mandelbrot1e1000", kMandelbrot, 1000, 5000, 40, 20},
                    DeepCase{"Julia1e1000", kJulia, 1000, 5000, 40, 20}),
    testsupport::caseName);

std::vector<std::int64_t> countsOf(const DeepView& view, const DeepInputs& in, PictureSize size,
                                   int threads, DeepStatistics* statistics = nullptr) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(size.width) * size.height);
    const DeepStatistics pass = deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t count) { counts[i * size.height + j] = count; },
        {threads, size});
    if (statistics)
        *statistics = pass;
    return counts;
}

struct WholeViewCase {
    const char* name;
    int type;
    int maxIter;
};

class DeepWholeViews : public testing::TestWithParam<WholeViewCase> {};

// The presets hold the whole set, its inside included: the reference escapes early, most
// pixels outlive it and start again from its beginning, and interior pixels run to MaxIter.
TEST_P(DeepWholeViews, EveryPixelOfThePresetAgreesWithTheBallCheck) {
    const WholeViewCase& c = GetParam();
    DeepView view;
    applyPreset(view, c.type);
    DeepInputs in;
    in.type = c.type;
    in.maxIter = c.maxIter;
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = countsOf(view, in, kSize, 0, &statistics);
    const VerifyReport report = verifyDeep(
        view, in, kSize, 3072, [&](int i, int j) { return counts[i * kSize.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
    EXPECT_GE(report.agree, 3000) << verifyText(report);
}

INSTANTIATE_TEST_SUITE_P(Presets, DeepWholeViews,
                         testing::Values(WholeViewCase{"Mandelbrot", kMandelbrot, 300},
                                         WholeViewCase{"Julia", kJulia, 300},
                                         WholeViewCase{"NegativeMaxIter", kMandelbrot, -5},
                                         WholeViewCase{"MaxIterOne", kJulia, 1}),
                         testsupport::caseName);

struct PublicCase {
    const char* name;
    const char* place; // in kPublicLocations
    PictureSize size;
    std::int64_t samples;
    std::int64_t fewestSteps;   // the orbits are long: no pixel escapes before this
    std::int64_t fewestPrecise; // pixels so sensitive that doubles cannot settle them
};

class DeepPublicLocations : public testing::TestWithParam<PublicCase> {};

// Minibrots of other programs' benchmarks, with their MaxIter: orbits of 16,000 to 263,010
// steps, passing near 0 far below the doubles at e1000. At 1e50 some pixels magnify errors past
// what doubles hold on their way out after 170,000 steps, and are settled in double-double.
TEST_P(DeepPublicLocations, SampledPixelsOfLongOrbitsAgreeWithTheBallCheck) {
    const PublicCase& c = GetParam();
    const testsupport::PublicLocation& at = testsupport::publicLocation(c.place);
    const Location location{Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom),
                            std::nullopt};
    const DeepView view = locationView(location, c.size);
    DeepInputs in;
    in.maxIter = at.maxIter;
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = countsOf(view, in, c.size, 0, &statistics);
    EXPECT_GE(statistics.precisePixels, c.fewestPrecise);
    const VerifyReport report = verifyDeep(
        view, in, c.size, c.samples, [&](int i, int j) { return counts[i * c.size.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
    EXPECT_EQ(report.agree, c.samples) << verifyText(report);
    const std::set<std::int64_t> distinct(counts.begin(), counts.end());
    EXPECT_GE(*distinct.begin(), c.fewestSteps);
    EXPECT_GE(distinct.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Minibrots, DeepPublicLocations,
    testing::Values(PublicCase{"KallesFraktaler1e50", "1e50", {16, 9}, 144, 100000, 1},
                    PublicCase{"RustFractalE1000", "e1000", {16, 9}, 3, 16000, 0},
                    // Below 2^-450, where double-double takes an exponent of its own.
                    PublicCase{"KallesFraktaler5e227", "5e227", {8, 6}, 2, 1000, 0},
                    PublicCase{"KallesFraktaler1e1086", "1e1086", {8, 6}, 2, 1000, 0}),
    testsupport::caseName);

// Half the pixels of the seahorse Julia picture magnify errors past what doubles hold.
// Double-double settles them, and every pixel agrees with the check in ball arithmetic; at the
// pixel spacing plus 64 bits alone, direct iteration miscounts two pixels of the picture at 256 ×
// 144.
TEST(DeepPrecision, JuliaPixelsBeyondDoublesAreSettledInDoubleDouble) {
    const PictureSize size{32, 18};
    const auto [view, in] = testsupport::seahorseJulia(size);
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = countsOf(view, in, size, 0, &statistics);
    EXPECT_GE(statistics.precisePixels, size.width * size.height / 4);
    const VerifyReport report = verifyDeep(
        view, in, size, size.width * size.height,
        [&](int i, int j) { return counts[i * size.height + j]; }, statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
    EXPECT_EQ(report.agree, size.width * size.height) << verifyText(report);
}

// Every pixel in the one tier that settled it, as the pass's other statistics count them: the
// preset's inside by the known components and cycle trials, its outside by perturbation; the
// seahorse Julia set's by double-double too.
TEST(DeepStatistics, EachTierCountsThePixelsItSettledAndTheirTime) {
    DeepView preset;
    applyPreset(preset, kMandelbrot);
    DeepInputs presetIn;
    presetIn.maxIter = 300;
    const PictureSize seahorseSize{32, 18};
    const auto [seahorse, seahorseIn] = testsupport::seahorseJulia(seahorseSize);
    struct Scene {
        const DeepView& view;
        const DeepInputs& in;
        PictureSize size;
        std::vector<Tier> used;
    };
    for (const Scene& scene :
         {Scene{preset, presetIn, kSize, {Tier::Interior, Tier::Perturbation}},
          Scene{seahorse, seahorseIn, seahorseSize, {Tier::Perturbation, Tier::DoubleDouble}}}) {
        DeepStatistics statistics;
        countsOf(scene.view, scene.in, scene.size, 2, &statistics);
        std::int64_t pixels = 0;
        for (const TierStatistics& tier : statistics.tiers) {
            pixels += tier.pixels;
            EXPECT_EQ(tier.pixels > 0, tier.seconds > 0);
        }
        EXPECT_EQ(pixels, scene.size.width * scene.size.height);
        EXPECT_EQ(statistics.tier(Tier::DoubleDouble).pixels, statistics.precisePixels);
        EXPECT_EQ(statistics.tier(Tier::Ball).pixels, statistics.ballPixels);
        EXPECT_EQ(statistics.tier(Tier::SecondaryReference).pixels, 0);
        for (const Tier tier : scene.used)
            EXPECT_GT(statistics.tier(tier).pixels, 0) << static_cast<int>(tier);
    }
}

TEST(DeepThreads, TheCountsAreTheSameForEveryThreadCount) {
    const DeepCase c{"Julia1e50", kJulia, 50, 2000, 0, 0};
    const DeepView view = viewOf(c);
    const DeepInputs in = inputsOf(c);
    const std::vector<std::int64_t> one = countsOf(view, in, kSize, 1);
    for (int threads : {2, 3, 7})
        EXPECT_EQ(countsOf(view, in, kSize, threads), one) << threads;
}

// A position may be reported again while the pass waits for a column; each pixel comes after
// its own, and positions never go back.
TEST(DeepSinks, ProgressThenColourForEachPixelInPassOrder) {
    DeepView view;
    DeepInputs in;
    in.maxIter = 50;
    const PictureSize size{10, 8};
    std::vector<std::pair<int, int>> order;
    std::vector<int> positions;
    renderDeep(
        view, in,
        [&](int position) {
            if (!positions.empty()) {
                EXPECT_GE(position, positions.back());
            }
            positions.push_back(position);
        },
        [&](int i, int j, TColor color) {
            ASSERT_FALSE(positions.empty());
            EXPECT_EQ(positions.back(), progressValue(i, j, size));
            EXPECT_EQ(color, colorValue(directCount(view, in, size, i, j, 117), in.maxIter));
            order.emplace_back(i, j);
        },
        {2, size});
    ASSERT_EQ(order.size(), 80u);
    for (int k = 0; k < 80; ++k)
        EXPECT_EQ(order[k], std::make_pair(k / 8, k % 8));
}

TEST(DeepSinks, MaxIterZeroFailsAtTheFirstPixelAfterItsProgress) {
    DeepInputs in;
    in.maxIter = 0;
    std::vector<int> positions;
    int pixels = 0;
    EXPECT_THROW(renderDeep(
                     DeepView{}, in, [&](int position) { positions.push_back(position); },
                     [&](int, int, TColor) { ++pixels; }, {0, {10, 8}}),
                 Error);
    EXPECT_FALSE(positions.empty());
    EXPECT_EQ(std::set<int>(positions.begin(), positions.end()), std::set<int>{0});
    EXPECT_EQ(pixels, 0);
}

// A sink that throws ends the pass while its reference orbit, of seconds here, is iterated.
TEST(DeepSinks, AThrowingProgressSinkStopsThePassWhileTheReferenceIsIterated) {
    struct Stop {};
    for (const int reports : {1, 3}) {
        DeepInputs in;
        in.maxIter = 3'000'000;
        // The period-3 nucleus: the reference stays for every step, and no pixel lies in the
        // known components, which would need no reference.
        const DeepView view = locationView(Location{Decimal::parse("-0.1225611668766536"),
                                                    Decimal::parse("0.7448617666197442"),
                                                    Decimal::parse("1e30"), std::nullopt},
                                           {4, 3});
        int calls = 0;
        EXPECT_THROW(deepCounts(
                         view, in,
                         [&](int) {
                             if (++calls == reports)
                                 throw Stop{};
                         },
                         [](int, int, std::int64_t) { FAIL() << "a pixel came through"; },
                         {2, {4, 3}}),
                     Stop)
            << reports;
    }
}

// Counts are the pixels' own, whichever orbit is the reference: one at the view's centre, one
// at a deeper view inside it (as a film's target serves its frames), even one that ends before
// the pixels' MaxIter.
TEST(DeepReference, AnyOrbitInsideTheViewGivesTheSameCounts) {
    const DeepCase frame{"Mandelbrot", kMandelbrot, 12, 3000, 0, 0};
    for (const int type : {kMandelbrot, kJulia}) {
        DeepCase c = frame;
        c.type = type;
        const DeepView view = viewOf(c);
        const DeepInputs in = inputsOf(c);
        // The view's centre is (3e-13, 1 + 2e-13) and its half-height 1e-12.
        const Location inside{Decimal::parse("5e-13"), Decimal::parse("1.0000000000001"),
                              Decimal::parse("3e35"), std::nullopt};
        const DeepView deeper = locationView(inside, kSize);
        const std::vector<std::int64_t> own = countsOf(view, in, kSize, 0);
        EXPECT_GE(std::set<std::int64_t>(own.begin(), own.end()).size(), 20u);
        for (const int referenceMaxIter : {in.maxIter * 2, in.maxIter / 10}) {
            DeepInputs deeperIn = in;
            deeperIn.maxIter = referenceMaxIter;
            std::vector<std::int64_t> shared(own.size());
            DeepRenderOptions options{0, kSize};
            options.reference = referenceOrbitFor(deeper, deeperIn, kSize);
            deepCounts(
                view, in, [](int) {},
                [&](int i, int j, std::int64_t count) { shared[i * kSize.height + j] = count; },
                options);
            EXPECT_EQ(shared, own) << type << " " << referenceMaxIter;
        }
    }
}

// Far from the origin the rounding of the Julia start alone passes the reference's error limit:
// its orbit ends after one point, and no pixel can step from it. Each is iterated directly.
TEST(DeepReference, AnOrbitEndingAtItsStartLeavesEveryPixelToDirectIteration) {
    struct Far {
        const char *xmin, *xmax, *ymin, *ymax;
        PictureSize size;
    };
    for (const Far& far : {Far{"-40000", "40000", "-100000", "0", {64, 64}},
                           Far{"4999", "5001", "-1", "1", {2, 2}}}) {
        DeepView view;
        view.xmin = Decimal::parse(far.xmin);
        view.xmax = Decimal::parse(far.xmax);
        view.ymin = Decimal::parse(far.ymin);
        view.ymax = Decimal::parse(far.ymax);
        DeepInputs in;
        in.type = kJulia;
        in.maxIter = 30;
        DeepStatistics statistics;
        const std::vector<std::int64_t> counts = countsOf(view, in, far.size, 1, &statistics);
        EXPECT_EQ(statistics.referenceLength, 1) << far.xmin;
        EXPECT_EQ(statistics.ballPixels, far.size.width * far.size.height) << far.xmin;
        const VerifyReport report = verifyDeep(
            view, in, far.size, far.size.width * far.size.height,
            [&](int i, int j) { return counts[i * far.size.height + j]; }, statistics.ballProofs);
        EXPECT_EQ(report.disagree, 0) << far.xmin << " " << verifyText(report);
    }
}

// Near 0 the Julia set of -1 draws orbits into its cycle 0, -1 at once: every other step squares
// δ, whose exponent doubles until it passes the range of FloatExp's own. δ then flushes to 0,
// within the bound, rather than wrapping; the pixels still settle without direct iteration.
TEST(DeepBound, DifferencesThatShrinkPastFloatExpsRangeFlushWithinTheBound) {
    DeepView view;
    view.xmin = Decimal::parse("-1e-300");
    view.xmax = Decimal::parse("1e-300");
    view.ymin = Decimal::parse("-1e-300");
    view.ymax = Decimal::parse("1e-300");
    DeepInputs in;
    in.type = kJulia;
    in.maxIter = 3000;
    in.jx = Decimal::parse("-1");
    in.jy = Decimal::parse("0");
    const PictureSize size{8, 8};
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = countsOf(view, in, size, 0, &statistics);
    EXPECT_EQ(statistics.ballPixels, 0);
    EXPECT_EQ(std::set<std::int64_t>(counts.begin(), counts.end()), std::set<std::int64_t>{3001});
    const VerifyReport report = verifyDeep(
        view, in, size, 16, [&](int i, int j) { return counts[i * size.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
}

// -2 stays on the bound itself, |z|^2 = 4 at every step: no rounded difference can tell, so the
// pass must leave the pixel to the ball tier rather than guess.
TEST(DeepBound, APixelExactlyOnTheEscapeBoundStays) {
    DeepView view;
    view.xmin = Decimal::parse("-2");
    view.xmax = Decimal::parse("1");
    DeepInputs in;
    in.maxIter = 500;
    const std::vector<std::int64_t> counts = countsOf(view, in, kSize, 0);
    EXPECT_EQ(counts[0 * kSize.height + 24], 501);
    EXPECT_EQ(counts[1 * kSize.height + 24], 501);
    EXPECT_EQ(counts[0 * kSize.height + 23], 0);
}

// Approximation changes how a count is proven, never the count: the passes with and
// without it agree pixel for pixel, in doubles and below them.
TEST(DeepApproximation, SkippingStepsChangesNoCount) {
    for (const DeepCase& c : {DeepCase{"Mandelbrot1e50", kMandelbrot, 50, 4000, 0, 0},
                              DeepCase{"Julia1e50", kJulia, 50, 4000, 0, 0},
                              DeepCase{"Mandelbrot1e300", kMandelbrot, 300, 4000, 0, 0},
                              DeepCase{"Mandelbrot1e1000", kMandelbrot, 1000, 4000, 0, 0},
                              DeepCase{"Julia1e1000", kJulia, 1000, 4000, 0, 0}}) {
        const DeepView view = viewOf(c);
        const DeepInputs in = inputsOf(c);
        std::vector<std::int64_t> plain(static_cast<std::size_t>(kSize.width) * kSize.height);
        deepCounts(
            view, in, [](int) {},
            [&](int i, int j, std::int64_t count) { plain[i * kSize.height + j] = count; },
            {0, kSize, false});
        EXPECT_EQ(countsOf(view, in, kSize, 0), plain) << c.name;
    }
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    const PictureSize size{12, 8};
    const DeepView view = locationView(
        {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), std::nullopt},
        size);
    DeepInputs in;
    in.maxIter = at.maxIter;
    std::vector<std::int64_t> plain(static_cast<std::size_t>(size.width) * size.height);
    deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t count) { plain[i * size.height + j] = count; },
        {0, size, false});
    EXPECT_EQ(countsOf(view, in, size, 0), plain);
}

struct LongDigitCase {
    const char* name;
    int type;
    const char* jy; // the Julia origin's imaginary part, its real part 0
    const char* view;
    int maxIter;
    std::int64_t count; // pixel (0, 0)'s
};

class LongDigitViews : public testing::TestWithParam<LongDigitCase> {};

std::string oneAnd(int digits) { // 1 + 10^-digits
    return "1." + std::string(static_cast<std::size_t>(digits - 1), '0') + "1";
}

// Views whose numbers carry far more digits than their spacing: the pixel spacing's precision
// rounds the point or the origin to one whose count differs (ball_iteration_test has each), so
// the pass proves them in balls from the exact decimals, and the check agrees.
TEST_P(LongDigitViews, ProveThePixelOfTheExactDecimals) {
    const LongDigitCase& c = GetParam();
    const PictureSize size{2, 2};
    const DeepView view = *parseDeepView(c.view);
    DeepInputs in;
    in.type = c.type;
    in.maxIter = c.maxIter;
    in.jx = Decimal(0);
    in.jy = Decimal::parse(c.jy);
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = countsOf(view, in, size, 0, &statistics);
    EXPECT_EQ(counts[0], c.count);
    EXPECT_GE(statistics.ballPixels, 1);
    EXPECT_EQ(statistics.unprovenPixels, 0);
    const VerifyReport report = verifyDeep(
        view, in, size, 4, [&](int i, int j) { return counts[i * size.height + j]; },
        statistics.ballProofs);
    EXPECT_EQ(report.agree, 4) << verifyText(report);
}

const std::string kThousandDigits = oneAnd(1000);
const std::string kThreeHundredDigits = oneAnd(300);
const std::string kShallowAtTheThousandDigits = "0,1e-10," + kThousandDigits + ",1.0000000001";

INSTANTIATE_TEST_SUITE_P(
    Views, LongDigitViews,
    testing::Values(LongDigitCase{"JustAboveMinusTwo", kMandelbrot, "0",
                                  "-2,-1.99999999999999999999,1e-400,1e-20", 1000, 0},
                    LongDigitCase{"ShallowAtAThousandDigitPoint", kMandelbrot, "0",
                                  kShallowAtTheThousandDigits.c_str(), 10000, 2658},
                    LongDigitCase{"JuliaOriginOfThreeHundredDigits", kJulia,
                                  kThreeHundredDigits.c_str(), "0,1e-20,0,1e-20", 5000, 798}),
    testsupport::caseName);

// c = (-2 + 10^-30000) + 10^-30000 i, beside the point of ball_iteration_test, off the real
// segment the set holds: nothing decides it within the cap, and the pass says so, in its count,
// its statistics, its colour and the check.
TEST(DeepUnproven, APixelNothingDecidesIsUnprovenAndBlue) {
    const PictureSize size{1, 1};
    DeepView view;
    view.xmin = Decimal::parse("-2") + Decimal::parse("1e-30000");
    view.xmax = view.xmin + Decimal::parse("1e-20");
    view.ymin = Decimal::parse("1e-30000");
    view.ymax = Decimal::parse("1e-20");
    DeepInputs in;
    in.maxIter = 100;
    TColor color = 0;
    const DeepStatistics statistics = renderDeep(
        view, in, [](int) {}, [&](int, int, TColor c) { color = c; }, {0, size});
    EXPECT_EQ(color, kUnprovenColor);
    EXPECT_EQ(statistics.ballPixels, 1);
    EXPECT_EQ(statistics.unprovenPixels, 1);
    const VerifyReport report = verifyDeep(
        view, in, size, 1, [](int, int) { return kUnproven; }, statistics.ballProofs);
    EXPECT_EQ(report.unproven, 1) << verifyText(report);
}

} // namespace
