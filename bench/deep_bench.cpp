// Deep mode's speed at public benchmark locations: the whole pass on every core against direct
// MPFR iteration of a sample of its pixels on one core, the yardstick.
//
//   deep_bench [location, or a .kfr file] [WxH] [direct samples] [threads]
#include "bench/clocks.h"
#include "deep/deep_render.h"
#include "deep/direct_iteration.h"
#include "deep/location.h"
#include "tests/support/public_locations.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fractal;
using benchclocks::processorSeconds;
using benchclocks::secondsSince;
using testsupport::kPublicLocations;
using testsupport::PublicLocation;

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "1e50";
    PictureSize size{256, 144};
    if (argc > 2)
        std::sscanf(argv[2], "%dx%d", &size.width, &size.height);
    const int directSamples = argc > 3 ? std::atoi(argv[3]) : 4;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 0; // 0: every core
    std::vector<PublicLocation> places(std::begin(kPublicLocations), std::end(kPublicLocations));
    std::vector<std::string> texts; // a file's numbers, kept for the place that points at them
    if (name.ends_with(".kfr")) {
        const Location read = readLocation(name, Unsupported::kIgnore);
        texts = {read.re.text(), read.im.text(), read.zoom.text()};
        places = {{name.c_str(), texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                   static_cast<int>(read.iterations.value_or(1000))}};
    }
    for (const PublicLocation& at : places) {
        if (name != at.name)
            continue;
        const Location location{Decimal::parse(at.re), Decimal::parse(at.im),
                                Decimal::parse(at.zoom), at.maxIter};
        const DeepView view = locationView(location, size);
        DeepInputs in;
        in.maxIter = at.maxIter;

        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processorSeconds();
        std::int64_t total = 0;
        const DeepStatistics statistics = deepCounts(
            view, in, [](int) {}, [&](int, int, std::int64_t count) { total += count; },
            {threads, size});
        const double wall = secondsSince(start);
        const double processor = processorSeconds() - processorStart;

        // Direct iteration's time is in proportion to the steps: timed on a sample, scaled to
        // every step of the picture.
        DirectIteration direct(in, statistics.pixelPrecision);
        const double directStart = processorSeconds();
        std::int64_t sampledSteps = 0;
        for (int k = 0; k < directSamples; ++k) {
            const int i = (2 * k + 1) * size.width / (2 * directSamples);
            const int j = (2 * k + 1) * size.height / (2 * directSamples);
            sampledSteps += 1 + direct.count(columnX(view, i, size), rowY(view, j, size));
        }
        const double directPerStep =
            (processorSeconds() - directStart) / static_cast<double>(sampledSteps);
        const double directPicture =
            directPerStep * static_cast<double>(total + size.width * size.height);
        const double directPerPixel = directPicture / (size.width * size.height);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("location %s, %dx%d, MaxIter %d, pixel precision %ld bits\n", at.name,
                    size.width, size.height, at.maxIter,
                    static_cast<long>(statistics.pixelPrecision));
        std::printf("  wall time        %.2f s (reference orbit %.2f s, %.1f%%, %lld points)\n",
                    wall, statistics.referenceSeconds, 100 * statistics.referenceSeconds / wall,
                    static_cast<long long>(statistics.referenceLength));
        std::printf("  iterations       %.3g (%.1f ns each on all cores)\n",
                    static_cast<double>(total), 1e9 * wall / static_cast<double>(total));
        std::printf("  double-double    %lld pixels\n",
                    static_cast<long long>(statistics.precisePixels));
        std::printf("  secondary        %lld pixels, from references near them\n",
                    static_cast<long long>(statistics.secondaryPixels));
        std::printf("  ball pixels      %lld (%lld unproven)\n",
                    static_cast<long long>(statistics.ballPixels),
                    static_cast<long long>(statistics.unprovenPixels));
        std::printf("  peak memory      %.1f MiB\n", usage.ru_maxrss / 1024.0);
        std::printf("  direct           %.0f ns a step, %.4f s a pixel, %.0f s the picture\n",
                    1e9 * directPerStep, directPerPixel, directPicture);
        std::printf("  processor time   %.2f s on all threads\n", processor);
        std::printf("  ratio to direct  %.0fx by wall time, %.0fx by processor time on 2 cores\n",
                    directPicture / wall, directPicture / (processor / 2));
    }
}
