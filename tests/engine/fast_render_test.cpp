#include "engine/kernel_dispatch.h"
#include "engine/render.h"
#include "tests/support/fractal_inputs.h"
#include "tests/support/pass_recording.h"
#include "tests/support/table_cases.h"
#include "tests/support/view_cases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

using ::PrintTo; // rows declared here are printed by name too

RenderOptions plain() {
    RenderOptions options;
    options.plain = true;
    return options;
}

RenderOptions fast(int threads, Kernel kernel) {
    RenderOptions options;
    options.threads = threads;
    options.kernel = kernel;
    return options;
}

} // namespace

// Under the sanitizers and the portable arithmetic a step costs many times the x87 unit's: there
// every view is compared on its short orbits, and the main build compares the long ones too.
#ifdef FRACTAL_SAMPLE_PLAIN_COMPARISONS
constexpr int kMaxIters[] = {1, 2, 30, 257};
#else
constexpr int kMaxIters[] = {1, 2, 30, 257, 1000};
#endif

class SameAsPlain : public testing::TestWithParam<ViewCase> {};

TEST_P(SameAsPlain, ForEveryMaxIterAndThreadCount) {
    const ViewCase& c = GetParam();
    for (int maxIter : kMaxIters) {
        const RenderInputs in = inputs(c.type, maxIter, c.jx, c.jy);
        const PassRecording reference = record(c.view, in, plain());
        ASSERT_EQ(reference.error, "");
        for (Kernel kernel : availableKernels()) {
            for (int threads : {1, 2, 3}) {
                const PassRecording calls = record(c.view, in, fast(threads, kernel));
                EXPECT_EQ(calls.error, "");
                EXPECT_TRUE(calls.allOnCallingThread);
                ASSERT_EQ(calls.sequence.size(), reference.sequence.size());
                for (std::size_t k = 0; k < calls.sequence.size(); ++k)
                    ASSERT_EQ(calls.sequence[k], reference.sequence[k])
                        << "call " << k << ", MaxIter " << maxIter << ", " << threads
                        << " threads, " << kernelName(kernel) << " kernel";
                ASSERT_EQ(calls.pixelOrder, reference.pixelOrder);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, SameAsPlain, testing::ValuesIn(kViews), testsupport::caseName);

// Real Julia origins: interior orbits sink towards the axis, zy through the subnormal doubles down
// to the smallest, where it stays; -1's pass near zx = 0 too, and 0.25's sink towards a parabolic
// point, slowly. Long enough to get there, on a coarse grid over the whole set.
TEST(SameAsPlain, OrbitsSinkingThroughTheSubnormals) {
    const struct {
        double jx, jy;
    } origins[] = {{-0.5, 0.0}, {-0.5, -0.0}, {-1.0, 0.0}, {0.25, 0.0}, {-1.3, 0.0}};
    for (const auto& origin : origins) {
        const RenderInputs in = inputs(kJulia, 3000, origin.jx, origin.jy);
        RenderOptions reference = plain();
        reference.size = {48, 36};
        const PassRecording expected = record(preset(kJulia), in, reference);
        for (Kernel kernel : availableKernels()) {
            RenderOptions options = fast(2, kernel);
            options.size = reference.size;
            EXPECT_EQ(record(preset(kJulia), in, options).sequence, expected.sequence)
                << origin.jx << (std::signbit(origin.jy) ? " -0" : " +0") << ", "
                << kernelName(kernel) << " kernel";
        }
    }
}

struct PassErrorCase {
    const char* name;
    View view;
    RenderInputs in;
    const char* error;
    std::size_t pixelsBefore; // handed over before the error
};

class StopsWherePlainStops : public testing::TestWithParam<PassErrorCase> {};

TEST_P(StopsWherePlainStops, WithTheSameCallsAndMessage) {
    const PassErrorCase& c = GetParam();
    const PassRecording reference = record(c.view, c.in, plain());
    EXPECT_EQ(reference.error, c.error);
    EXPECT_EQ(reference.pixelOrder.size(), c.pixelsBefore);
    EXPECT_EQ(reference.progress.size(), c.pixelsBefore + 1); // the failing pixel's came first
    for (Kernel kernel : availableKernels()) {
        for (int threads : {1, 2, 3}) {
            const PassRecording calls = record(c.view, c.in, fast(threads, kernel));
            EXPECT_EQ(calls.error, c.error);
            EXPECT_EQ(calls.sequence, reference.sequence)
                << threads << " threads, " << kernelName(kernel) << " kernel";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StopsWherePlainStops,
    testing::Values(PassErrorCase{"MaxIterZero", preset(kMandelbrot), inputs(kMandelbrot, 0),
                                  "Invalid floating point operation", 0},
                    PassErrorCase{"MaxIterZeroOnAStayingPixel",
                                  zoomed(kMandelbrot, 350, 200, 350, 200), inputs(kMandelbrot, 0),
                                  "Floating point division by zero", 0},
                    PassErrorCase{"HugeJuliaOrigin", preset(kJulia), inputs(kJulia, 30, 2e154, 0),
                                  "Floating point overflow", 0},
                    // z^2 first overflows in column 258, after many pixels were handed over.
                    PassErrorCase{"OverflowHalfwayThroughThePicture", View{0, 2.6e154, -1, 1, true},
                                  inputs(kJulia, 30), "Floating point overflow", 258 * 400}),
    testsupport::caseName);

// The count of one pixel from each lane kernel this processor runs, cycle detection on.
std::vector<std::pair<std::string, std::uint32_t>> countsOf(const RenderInputs& in, double x,
                                                            double y) {
    std::vector<std::pair<std::string, std::uint32_t>> counts;
    for (Kernel kernel : availableKernels()) {
        std::uint32_t count = 0;
        EXPECT_TRUE(laneKernel(kernel)(in, {&x, 1, &y, 1, &count}, true, {}));
        counts.emplace_back(kernelName(kernel), count);
    }
    return counts;
}

TEST(CycleDetection, NeverStopsAPixelThatEscapesLate) {
    // Points just outside the set, whose orbits linger near a cycle before they leave.
    const struct {
        const char* name;
        int type;
        double x, y, jx, jy;
    } points[] = {
        {"PastTheCusp", kMandelbrot, 0.25 + 1e-7, 0, 0, 0},
        {"NeckOfThePeriod2Bulb", kMandelbrot, -0.75, 1e-4, 0, 0},
        {"NeckNearerStill", kMandelbrot, -0.75, 2e-6, 0, 0},
        {"TipOfTheAntenna", kMandelbrot, -2.0000001, 0, 0, 0},
        {"NearerTheCusp", kMandelbrot, 0.25 + 1e-10, 0, 0, 0},
        {"JuliaNearTheBoundary", kJulia, 0.3, 0.5, 0.285, 0.0101},
    };
    const int maxIter = 3000000;
    for (const auto& p : points) {
        const RenderInputs in = inputs(p.type, maxIter, p.jx, p.jy);
        const std::int64_t expected =
            escapeCount(startOrbit(in, p.x, p.y), escapeTest(in), maxIter);
        EXPECT_LE(expected, maxIter) << p.name << " should escape";
        for (const auto& [kernel, count] : countsOf(in, p.x, p.y))
            EXPECT_EQ(count, expected) << p.name << ", " << kernel << " kernel";
    }
}

TEST(CycleDetection, TestsAPointBeforeCallingItPeriodic) {
    // 3 is a fixed point of z^2 - 6, so the first step returns to it bit for bit; but it lies
    // outside the bound 4 + 6, so that step escapes.
    const RenderInputs in = inputs(kJulia, 30, -6, 0);
    ASSERT_EQ(escapeCount(startOrbit(in, 3, 0), escapeTest(in), 30), 0);
    for (const auto& [kernel, count] : countsOf(in, 3, 0))
        EXPECT_EQ(count, 0u) << kernel << " kernel";
}

TEST(CycleDetection, FindsThePeriodOfStayingPoints) {
    // Each of these returns exactly to a state it was in; stepping all of MaxIter would take
    // minutes.
    for (double c : {0.0, -1.0, -2.0, -0.1, 0.2}) {
        const RenderInputs in = inputs(kMandelbrot, INT32_MAX);
        for (const auto& [kernel, count] : countsOf(in, c, 0))
            EXPECT_EQ(count, 2147483648u) << c << ", " << kernel << " kernel";
    }
}
