/*
 * Checks that replaying a pixel from its count finds the point where it escaped. countsOf has to
 * run first: it renders the view and collects the counts, which escapePoints then takes for the
 * whole picture and escapePoint for one pixel. Counts and points share one layout, column after
 * column, with pixel (i, j) at i * height + j.
 */
#include "colour/smooth_count.h"
#include "engine/escape_point.h"
#include "engine/render.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

struct PassCase {
    const char* name;
    View view;
    RenderInputs in;
};

std::vector<std::int64_t> countsOf(const PassCase& c, PictureSize size) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(size.width) * size.height);
    RenderOptions options;
    options.size = size;
    options.counts = [&](int i, int j, std::int64_t count) {
        counts[static_cast<std::size_t>(i) * size.height + j] = count;
    };
    // With the counts callback set, the render must not deliver colours, so the colour callback
    // fails the test if it is called. FAIL returns from the lambda only, and the render goes on.
    renderView(
        c.view, c.in, [](int) {}, [](int, int, TColor) { FAIL(); }, options);
    return counts;
}

class EscapePoints : public testing::TestWithParam<PassCase> {};

// The replay lands on the point that tested outside: past the bound, which the test decides in
// extended arithmetic, so a distance in doubles may round onto it.
TEST_P(EscapePoints, AreThePointsThatTestedOutside) {
    const PassCase& c = GetParam();
    const PictureSize size{60, 48};
    const std::vector<std::int64_t> counts = countsOf(c, size);
    const std::vector<EscapePoint> points = escapePoints(c.view, c.in, size, counts, 3);
    int escaped = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        // A count above maxIter means the pixel did not escape, so it has no point and its
        // distance stays 0.
        if (counts[k] > c.in.maxIter) {
            EXPECT_EQ(points[k].squaredDistance, 0) << k;
            continue;
        }
        ++escaped;
        EXPECT_GE(points[k].squaredDistance, points[k].bound) << k;
        const float fraction = smoothFraction(points[k].squaredDistance, points[k].bound);
        EXPECT_GE(fraction, 0.0f) << k;
        EXPECT_LT(fraction, 1.0f) << k;
    }
    // Without this, a view where nothing escapes would pass with the loop's main checks unused.
    EXPECT_GT(escaped, 100);
}

// The plain loop's point, so a pixel replayed alone gives the picture's.
TEST_P(EscapePoints, OnePixelAloneIsThePicturesPixel) {
    const PassCase& c = GetParam();
    const PictureSize size{60, 48};
    const std::vector<std::int64_t> counts = countsOf(c, size);
    const std::vector<EscapePoint> points = escapePoints(c.view, c.in, size, counts, 0);
    // The first element names std::pair so that the list's type can be deduced. The pixels include
    // both ends of the array: (59, 47) is 59 * 48 + 47 = 2879, the last of 2880.
    for (const auto& [i, j] : {std::pair{0, 0}, {30, 24}, {59, 47}, {10, 40}}) {
        const std::size_t k = static_cast<std::size_t>(i) * size.height + j;
        if (counts[k] <= c.in.maxIter) {
            // The doubles must match exactly, with no tolerance.
            EXPECT_EQ(escapePoint(c.view, c.in, i, j, size, counts[k]).squaredDistance,
                      points[k].squaredDistance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EscapePoints,
    testing::Values(PassCase{"MandelbrotPreset", View{}, renderInputs(kMandelbrot, 200)},
                    PassCase{"MandelbrotSeahorses", View{-0.76, -0.72, 0.08, 0.12, true},
                             renderInputs(kMandelbrot, 1000)},
                    PassCase{"JuliaPreset", View{-1.6, 1.6, -1.2, 1.2, true},
                             renderInputs(kJulia, 300, -0.8, 0.156)}),
    caseName);

} // namespace
