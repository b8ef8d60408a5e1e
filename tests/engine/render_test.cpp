/*
 * Checks render passes by what they send to their pixel and progress sinks. Most tests record a
 * whole pass as a flat list, where entry k is column k / kHeight and row k % kHeight, and compare
 * it with the independent reference arithmetic, a pinned digest or a constant colour. The order
 * test underpins the picture comparisons, which find a pixel by its place in that list. The stop
 * test calls renderView directly, because it needs its own size, kernel and stop token.
 */
#include "engine/render.h"
#include "tests/engine/reference_render.h"
#include "tests/support/fractal_inputs.h"
#include "tests/support/pass_recording.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

std::uint64_t fnv1a(const std::vector<TColor>& colors) {
    std::uint64_t hash = 14695981039346656037ull;
    for (TColor c : colors) {
        for (int k = 0; k < 4; ++k) {
            // Takes the colour's bytes from the lowest up by shifting, so the digest is the same
            // whatever the machine's byte order. The unsigned cast makes the shift of a negative
            // colour fill with zeros.
            hash ^= static_cast<std::uint32_t>(c) >> 8 * k & 0xff;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

} // namespace

TEST(RenderPass, CallsBothSinksOncePerPixelColumnByColumn) {
    const PassRecording r = record(preset(kMandelbrot), inputs(kMandelbrot, 30));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.colors.size(), 200000u);
    ASSERT_EQ(r.progress.size(), 200000u);
    EXPECT_EQ(r.pixelsWithoutProgress, 0);
    for (int k = 0; k < 200000; ++k) {
        ASSERT_EQ(r.pixelOrder[k], k);
        ASSERT_EQ(r.progress[k], reference::progress(k / kHeight, k % kHeight)) << k;
    }
    EXPECT_EQ(r.progress.front(), 0);
    // The last pixel has k = 199999, and 199999 / 4 / 500 = 99.9995 rounds to 100, so the pass
    // ends on full progress without a separate final call.
    EXPECT_EQ(r.progress.back(), 100);
}

struct PictureCase {
    const char* name;
    View view;
    RenderInputs in;
    int stride; // compare every stride-th pixel; the reference is slow
};
class WholePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(WholePicture, EqualsTheReferenceArithmetic) {
    const PictureCase& c = GetParam();
    const PassRecording r = record(c.view, c.in);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.colors.size(), 200000u);
    int mismatches = 0;
    // The larger strides, 37, 13 and 11, share no factor with the 400 rows, so the sampled row
    // shifts from column to column and all rows get compared. Every mismatch is counted, but only
    // the first five are printed.
    for (int k = 0; k < 200000; k += c.stride) {
        const int i = k / kHeight, j = k % kHeight;
        const TColor want = reference::color(c.view, c.in, i, j);
        if (r.colors[k] != want && ++mismatches <= 5)
            ADD_FAILURE() << "pixel (" << i << ", " << j << "): " << r.colors[k] << " != " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, WholePicture,
    testing::Values(PictureCase{"MandelbrotPreset", preset(kMandelbrot), inputs(kMandelbrot, 30),
                                1},
                    PictureCase{"JuliaPreset", preset(kJulia), inputs(kJulia, 30), 1},
                    PictureCase{"JuliaOutsideTheConnectedLocus", preset(kJulia),
                                inputs(kJulia, 30, 0.4, 0.4), 1},
                    PictureCase{"MandelbrotSeahorseAt1000", zoomed(kMandelbrot, 180, 150, 190, 158),
                                inputs(kMandelbrot, 1000), 37},
                    PictureCase{"MandelbrotZoomOutAt257", zoomed(kMandelbrot, -300, -200, 800, 600),
                                inputs(kMandelbrot, 257), 13},
                    PictureCase{"JuliaBandsOfACollapsedAxis", zoomed(kJulia, 250, 0, 250, 400),
                                inputs(kJulia, 100, -0.8, 0.156), 11}),
    testsupport::caseName);

TEST(WholePicture, MandelbrotPresetDigestIsPinned) {
    // Guards the picture itself against a change that both paths above might share.
    const PassRecording r = record(preset(kMandelbrot), inputs(kMandelbrot, 30));
    EXPECT_EQ(fnv1a(r.colors), 745892059165466716u);
}

TEST(RenderPass, NegativeMaxIterPaintsEveryPixelAsEscapedAtOnce) {
    const PassRecording r = record(preset(kMandelbrot), inputs(kMandelbrot, -3));
    ASSERT_EQ(r.colors.size(), 200000u);
    // No iteration runs, so the count stays 0 and the colour is (1 - 0 / -3) * 65535 = 65535.
    for (TColor c : r.colors)
        ASSERT_EQ(c, 65535);
}

// Inside the golden-mean Siegel disk no orbit escapes or repeats, so a block of its columns at
// MaxIter 2^31 - 1 takes hours: a stop asked for still ends the pass, on every kernel, before
// any pixel is sent.
TEST(RenderPass, AStopEndsThePassWhileItsFirstBlockRuns) {
    View view;
    view.xmin = -0.3787;
    view.xmax = -0.3587;
    view.ymin = -0.3477;
    view.ymax = -0.3277;
    const RenderInputs in = inputs(kJulia, 2147483647, -0.390540870218399, -0.586787907346969);
    for (const Kernel kernel : availableKernels()) {
        // Each kernel needs a fresh source, since a requested stop cannot be withdrawn. Requesting
        // it before the pass starts keeps the test free of timing.
        std::stop_source stop;
        stop.request_stop();
        RenderOptions options;
        options.size = {8, 8};
        options.threads = 2;
        options.kernel = kernel;
        options.stop = stop.get_token();
        int sent = 0;
        EXPECT_THROW(renderView(
                         view, in, [](int) {}, [&](int, int, TColor) { ++sent; }, options),
                     PassStopped);
        EXPECT_EQ(sent, 0);
    }
}
