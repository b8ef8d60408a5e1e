// ns per escape step of whole renders of the Mandelbrot preset.
#include "render.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace fractal;

namespace {

RenderInputs mandelbrot(int maxIter) {
    RenderInputs in{kMandelbrot, maxIter, -0.5, 0.5, 0};
    in.jr = juliaRadius(in.jx, in.jy);
    return in;
}

// Steps the picture takes: an escaping pixel also pays for the step that escapes.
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

void renderPreset(benchmark::State& state) {
    const View view;
    const RenderInputs in = mandelbrot(static_cast<int>(state.range(0)));
    std::int64_t sum = 0;
    std::chrono::duration<double, std::nano> elapsed{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderView(
            view, in, [](int) {}, [&](int, int, TColor color) { sum += color; });
        elapsed += std::chrono::steady_clock::now() - start;
    }
    benchmark::DoNotOptimize(sum);
    const double steps = stepsOf(view, in);
    state.counters["steps"] = steps;
    state.counters["ns_per_step"] =
        elapsed.count() / static_cast<double>(state.iterations()) / steps;
}

} // namespace

BENCHMARK(renderPreset)
    ->Arg(30)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK_MAIN();
