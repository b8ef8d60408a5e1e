// Whole renders of the Mandelbrot preset: ns per escape step (the steps the plain loop takes),
// for the plain loop and the fast pass, and the speed-up between them. Each figure is the fastest
// render of the run: on a shared machine that is the one the neighbours disturbed least.
#include "engine/render.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

using namespace fractal;

namespace {

enum Mode {
    kPlain,
    kScalarOneThread,
    kScalarAllCores,
    kVectorNoCycles,
    kVectorOneThread,
    kVectorAllCores,
    kModes
};
const char* const kModeNames[] = {"plain",
                                  "scalar lanes, 1 thread",
                                  "scalar lanes, all cores",
                                  "AVX-512, 1 thread, no cycles",
                                  "AVX-512, 1 thread",
                                  "AVX-512, all cores"};

RenderOptions optionsFor(Mode mode) {
    RenderOptions options;
    options.plain = mode == kPlain;
    options.vector = mode >= kVectorNoCycles;
    options.threads = mode == kScalarAllCores || mode == kVectorAllCores ? 0 : 1;
    options.detectCycles = mode != kVectorNoCycles;
    return options;
}

RenderInputs mandelbrot(int maxIter) {
    return {kMandelbrot, maxIter, -0.5, 0.5, juliaRadius(-0.5, 0.5)};
}

// Steps the plain loop takes: an escaping pixel also pays for the step that escapes.
double stepsOf(const View& view, const RenderInputs& in) {
    const EscapeTest test = escapeTest(in);
    double steps = 0;
    for (int i = 0; i < kWidth; ++i) {
        for (int j = 0; j < kHeight; ++j) {
            const Point p = pixelPoint(view, i, j);
            const std::int64_t count = escapeCount(startOrbit(in, p.x, p.y), test, in.maxIter);
            steps += static_cast<double>(count > in.maxIter ? count : count + 1);
        }
    }
    return steps;
}

std::map<std::pair<int, int>, double> nsPerStep; // (MaxIter, mode)

// The fastest of the benchmark's renders, in ns.
double fastestRender(benchmark::State& state, const View& view, const RenderInputs& in,
                     const RenderOptions& options) {
    std::int64_t sum = 0;
    std::chrono::duration<double, std::nano> fastest{INFINITY};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderView(
            view, in, [](int) {}, [&](int, int, TColor color) { sum += color; }, options);
        fastest = std::min<decltype(fastest)>(fastest, std::chrono::steady_clock::now() - start);
    }
    benchmark::DoNotOptimize(sum);
    return fastest.count();
}

void renderPreset(benchmark::State& state) {
    const View view;
    const RenderInputs in = mandelbrot(static_cast<int>(state.range(0)));
    const auto mode = static_cast<Mode>(state.range(1));
    const double ns = fastestRender(state, view, in, optionsFor(mode)) / stepsOf(view, in);
    state.counters["ns_per_step"] = ns;
    state.SetLabel(kModeNames[mode]);
    nsPerStep[{in.maxIter, mode}] = ns;
}

std::map<std::pair<int, int>, double> juliaMs; // (MaxIter, mode)

// A real Julia origin, whose interior orbits sink towards the axis through the subnormal
// doubles: ms for the whole picture, on one thread.
void renderRealJulia(benchmark::State& state) {
    View view;
    applyPreset(view, kJulia);
    const int maxIter = static_cast<int>(state.range(0));
    const RenderInputs in = renderInputs(kJulia, maxIter, -0.5, 0.0);
    const auto mode = static_cast<Mode>(state.range(1));
    state.SetLabel(kModeNames[mode]);
    juliaMs[{maxIter, mode}] = fastestRender(state, view, in, optionsFor(mode)) / 1e6;
}

} // namespace

BENCHMARK(renderRealJulia)
    ->ArgsProduct({{1000, 5000}, {kScalarOneThread, kVectorOneThread}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

BENCHMARK(renderPreset)
    ->ArgsProduct({{30, 1000, 10000},
                   {kPlain, kScalarOneThread, kScalarAllCores, kVectorNoCycles, kVectorOneThread,
                    kVectorAllCores}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime() // the calling thread mostly waits for the workers
    ->MinTime(1.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nns per escape step (speed-up over plain), %s arithmetic\n%-30s",
                kPortableArithmetic ? "portable" : "x87", "MaxIter");
    for (int maxIter : {30, 1000, 10000})
        std::printf(" %16d", maxIter);
    for (int mode = kPlain; mode < kModes; ++mode) {
        std::printf("\n%-30s", kModeNames[mode]);
        for (int maxIter : {30, 1000, 10000}) {
            const double plain = nsPerStep[{maxIter, kPlain}];
            const double ns = nsPerStep[{maxIter, mode}];
            std::printf("  %6.2f (%5.1fx)", ns, ns > 0 ? plain / ns : 0.0);
        }
    }
    std::printf("\n\nJulia (-0.5, 0), ms for the picture on one thread\n%-30s %10s %10s %8s", "",
                "MaxIter 1000", "5000", "ratio");
    for (int mode : {kScalarOneThread, kVectorOneThread}) {
        const double at1000 = juliaMs[{1000, mode}], at5000 = juliaMs[{5000, mode}];
        std::printf("\n%-30s %10.1f %10.1f %7.1fx", kModeNames[mode], at1000, at5000,
                    at1000 > 0 ? at5000 / at1000 : 0.0);
    }
    std::printf("\n");
}
