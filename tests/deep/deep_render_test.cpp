#include "deep/deep_render.h"
#include "deep/direct_iteration.h"
#include "deep/location.h"
#include "deep/verify.h"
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
    std::int64_t samples;  // pixels checked against direct iteration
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

TEST_P(DeepPictures, EveryStableSampledPixelAgreesWithDirectIteration) {
    const DeepCase& c = GetParam();
    const DeepView view = viewOf(c);
    const DeepInputs in = inputsOf(c);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(kSize.width) * kSize.height);
    const DeepStatistics statistics = deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t count) { counts[i * kSize.height + j] = count; },
        {0, kSize});
    const VerifyReport report = verifyDeep(
        view, in, kSize, c.samples, [&](int i, int j) { return counts[i * kSize.height + j]; });
    EXPECT_EQ(report.disagree, 0) << verifyText(report);
    EXPECT_GE(report.agree, (c.samples * 9) / 10) << verifyText(report);
    EXPECT_GE(std::set<std::int64_t>(counts.begin(), counts.end()).size(),
              static_cast<std::size_t>(c.minDistinctCounts));
    RecordProperty("directPixels", static_cast<int>(statistics.directPixels));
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

} // namespace
