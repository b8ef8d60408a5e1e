// Whole renders of the Mandelbrot preset: ns per escape step (the steps the plain loop takes),
// for the plain loop and the fast pass on each kernel this processor runs, and the speed-up
// between them. Each figure is the fastest render of the run: on a shared machine that is the one
// the neighbours disturbed least.
#include "engine/kernel_dispatch.h"
#include "engine/render.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace fractal;

namespace {

// A way to render: the plain loop, or a kernel on one thread or all cores.
struct Mode {
    std::string name;
    RenderOptions options;
};

std::vector<Mode> modes() {
    std::vector<Mode> all;
    RenderOptions plain;
    plain.plain = true;
    all.push_back({"plain", plain});
    for (Kernel kernel : availableKernels()) {
        const std::string name =
            kernel == Kernel::Scalar ? "scalar lanes" : std::string(kernelName(kernel));
        RenderOptions options;
        options.kernel = kernel;
        options.threads = 1;
        if (kernel != Kernel::Scalar) {
            options.detectCycles = false;
            all.push_back({name + ", 1 thread, no cycles", options});
            options.detectCycles = true;
        }
        all.push_back({name + ", 1 thread", options});
        options.threads = 0;
        all.push_back({name + ", all cores", options});
    }
    return all;
}

// Steps the plain loop takes: an escaping pixel also pays for the step that escapes.
double stepsOf(const View& view, const RenderInputs& in) {
    const EscapeTest test = escapeTest(in);
    double steps = 0;
    for (int i = 0; i < kWidth; ++i) {
        for (int j = 0; j < kHeight; ++j) {
            const std::int64_t count = pixelCount(view, in, test, i, j);
            steps += static_cast<double>(count > in.maxIter ? count : count + 1);
        }
    }
    return steps;
}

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

constexpr int kPresetMaxIters[] = {30, 1000, 10000};
constexpr int kJuliaMaxIters[] = {1000, 5000};
std::map<std::string, std::map<int, double>> nsPerStep; // by mode, then MaxIter
std::map<std::string, std::map<int, double>> juliaMs;

void registerBenchmarks(const std::vector<Mode>& all) {
    for (const Mode& mode : all) {
        for (int maxIter : kPresetMaxIters) {
            benchmark::RegisterBenchmark(
                ("renderPreset/" + std::to_string(maxIter) + "/" + mode.name).c_str(),
                [mode, maxIter](benchmark::State& state) {
                    const View view;
                    const RenderInputs in = renderInputs(kMandelbrot, maxIter);
                    const double ns =
                        fastestRender(state, view, in, mode.options) / stepsOf(view, in);
                    state.counters["ns_per_step"] = ns;
                    nsPerStep[mode.name][maxIter] = ns;
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime() // the calling thread mostly waits for the workers
                ->MinTime(1.0);
        }
        // A real Julia origin, whose interior orbits sink towards the axis through the subnormal
        // doubles: ms for the whole picture, on one thread.
        if (mode.options.plain || mode.options.threads != 1 || !mode.options.detectCycles)
            continue;
        for (int maxIter : kJuliaMaxIters) {
            benchmark::RegisterBenchmark(
                ("renderRealJulia/" + std::to_string(maxIter) + "/" + mode.name).c_str(),
                [mode, maxIter](benchmark::State& state) {
                    View view;
                    applyPreset(view, kJulia);
                    const RenderInputs in = renderInputs(kJulia, maxIter, -0.5, 0.0);
                    juliaMs[mode.name][maxIter] =
                        fastestRender(state, view, in, mode.options) / 1e6;
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.5);
        }
    }
}

void printTables(const std::vector<Mode>& all) {
    std::printf("\nns per escape step (speed-up over plain), %s arithmetic\n%-34s",
                kPortableArithmetic ? "portable" : "x87", "MaxIter");
    for (int maxIter : kPresetMaxIters)
        std::printf(" %16d", maxIter);
    for (const Mode& mode : all) {
        if (nsPerStep[mode.name].empty())
            continue;
        std::printf("\n%-34s", mode.name.c_str());
        for (int maxIter : kPresetMaxIters) {
            const double plain = nsPerStep["plain"][maxIter];
            const double ns = nsPerStep[mode.name][maxIter];
            std::printf("  %6.2f (%5.1fx)", ns, ns > 0 ? plain / ns : 0.0);
        }
    }
    std::printf("\n\nJulia (-0.5, 0), ms for the picture on one thread\n%-34s %12s %10s %8s", "",
                "MaxIter 1000", "5000", "ratio");
    for (const auto& [name, ms] : juliaMs) {
        const double at1000 = ms.at(1000), at5000 = ms.at(5000);
        std::printf("\n%-34s %12.1f %10.1f %7.1fx", name.c_str(), at1000, at5000,
                    at1000 > 0 ? at5000 / at1000 : 0.0);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<Mode> all = modes();
    registerBenchmarks(all);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTables(all);
}
