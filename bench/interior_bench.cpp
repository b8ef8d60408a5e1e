// Deep mode inside a component at the largest MaxIters: the reference orbit settles on its cycle
// and keeps one period, and every pixel is proven to stay on it, so the pass takes about the
// same time whatever MaxIter.
//
//   interior_bench [threads]
#include "bench/clocks.h"
#include "deep/deep_render.h"
#include "deep/deep_view.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace fractal;
using benchclocks::processorSeconds;
using benchclocks::secondsSince;

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 0; // 0: every core
    struct Case {
        const char* name;
        const char* view;
        PictureSize size;
    };
    const Case cases[] = {
        {"a point in the period-3 bulb", "-0.12255,-0.12250,0.74485,0.74490", {1, 1}},
        {"the period-3 bulb's middle", "-0.14,-0.10,0.725,0.765", {256, 256}},
        {"the period-3 minibrot's cardioid", "-1.7549,-1.7548,-0.00002,0.00002", {256, 256}},
    };
    for (const Case& c : cases) {
        for (const std::int64_t maxIter : {std::int64_t{2147483647}, INT64_MAX}) {
            DeepInputs in;
            in.maxIter = maxIter;
            const auto start = std::chrono::steady_clock::now();
            const double processorStart = processorSeconds();
            std::int64_t never = 0;
            const DeepStatistics statistics = deepCounts(
                *parseDeepView(c.view), in, [](int) {},
                [&](int, int, std::int64_t count) { never += count == neverEscapedCount(maxIter); },
                {threads, c.size});
            const double wall = secondsSince(start);
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%s, %dx%d, MaxIter %lld: %.3f s wall, %.3f s processor, reference %lld "
                        "points, %lld of %d pixels never escape, %lld ball pixels, peak %.1f "
                        "MiB\n",
                        c.name, c.size.width, c.size.height, static_cast<long long>(maxIter), wall,
                        processorSeconds() - processorStart,
                        static_cast<long long>(statistics.referenceLength),
                        static_cast<long long>(never), c.size.width * c.size.height,
                        static_cast<long long>(statistics.ballPixels), usage.ru_maxrss / 1024.0);
        }
    }
}
