#include "colour/smooth_count.h"
#include "deep/deep_render.h"
#include "deep/escape_shade.h"
#include "deep/reference_orbit.h"
#include "engine/escape_point.h"
#include "engine/render.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

struct ShadeCase {
    const char* name;
    int type;
    const char* view; // exact decimals, each also a double's shortest text
    int maxIter;
};

class DeepShades : public testing::TestWithParam<ShadeCase> {};

// Where the default mode reaches, a deep pixel's shade is the default pixel's: the replay from
// the reference lands on the same escaping point, up to the roundings of two arithmetics. Only
// pixels with the same count are compared; the shade is a shade, so a small difference is
// allowed, but a replay that lost its step, its rebase or the Julia centre is off by far more.
TEST_P(DeepShades, MatchTheDefaultModesWhereItReaches) {
    const ShadeCase& c = GetParam();
    const PictureSize size{48, 40};
    DeepInputs deepIn;
    deepIn.type = c.type;
    deepIn.maxIter = c.maxIter;
    deepIn.jx = Decimal::parse("-0.8");
    deepIn.jy = Decimal::parse("0.156");
    const DeepView deepView = *parseDeepView(c.view);
    const auto reference = referenceOrbitFor(deepView, deepIn, size);
    std::vector<std::int64_t> deep(static_cast<std::size_t>(size.width) * size.height);
    deepCounts(
        deepView, deepIn, [](int) {},
        [&](int i, int j, std::int64_t n) {
            deep[static_cast<std::size_t>(i) * size.height + j] = n;
        },
        {0, size, true, reference});
    const std::vector<EscapePoint> deepPoints =
        deepEscapePoints(deepView, deepIn, size, *reference, deep, 0);

    const RenderInputs in = renderInputs(c.type, c.maxIter, -0.8, 0.156);
    const auto nearest = [](const Decimal& d) { return std::strtod(d.text().c_str(), nullptr); };
    const View view{nearest(deepView.xmin), nearest(deepView.xmax), nearest(deepView.ymin),
                    nearest(deepView.ymax), true};
    int compared = 0;
    for (int i = 0; i < size.width; ++i) {
        for (int j = 0; j < size.height; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * size.height + j;
            const std::int64_t count = pixelCount(view, in, escapeTest(in), i, j, size);
            if (count != deep[k] || count > c.maxIter)
                continue;
            ++compared;
            const EscapePoint point = escapePoint(view, in, i, j, size, count);
            EXPECT_NEAR(smoothFraction(deepPoints[k].squaredDistance, deepPoints[k].bound),
                        smoothFraction(point.squaredDistance, point.bound), 1e-4)
                << "pixel " << i << "," << j << " count " << count;
        }
    }
    EXPECT_GT(compared, size.width * size.height / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Deep, DeepShades,
    testing::Values(ShadeCase{"MandelbrotPreset", kMandelbrot, "-2.1,0.9,-1.2,1.2", 30},
                    ShadeCase{"MandelbrotSeahorses", kMandelbrot, "-0.76,-0.72,0.08,0.12", 300},
                    ShadeCase{"Julia", kJulia, "-1.6,1.6,-1.2,1.2", 200}),
    caseName);

// Below the doubles, where the replay starts in FloatExp: every escaping point lies past the
// bound, and within one step of it, |z|² <= (4 + |c|)² with |c| about 1 here; a replay that lost
// a step or its place on the reference would land anywhere.
TEST(DeepShadesBelowTheDoubles, LandOnTheEscapingPoints) {
    const PictureSize size{32, 24};
    DeepInputs in;
    in.maxIter = 3000;
    const std::string tiny = "1." + std::string(399, '0') + "4";
    const DeepView view = *parseDeepView("5e-401,5.5e-400,1," + tiny);
    const auto reference = referenceOrbitFor(view, in, size);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(size.width) * size.height);
    deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t n) {
            counts[static_cast<std::size_t>(i) * size.height + j] = n;
        },
        {0, size, true, reference});
    const std::vector<EscapePoint> points = deepEscapePoints(view, in, size, *reference, counts, 0);
    int escaped = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] > in.maxIter)
            continue;
        ++escaped;
        EXPECT_GT(points[k].squaredDistance, 4 * (1 - 1e-9)) << k << " count " << counts[k];
        EXPECT_LT(points[k].squaredDistance, 5.01 * 5.01) << k << " count " << counts[k];
    }
    EXPECT_GT(escaped, static_cast<int>(counts.size()) / 2);
}

} // namespace
