// Deep mode's speed at public benchmark locations: the whole pass on every core against direct
// MPFR iteration of a sample of its pixels on one core, the yardstick.
//
//   deep_bench [location] [WxH] [direct samples] [threads]
//
// The location is a public one's name (tests/support/public_locations.h) or a .kfr file.
#include "bench/clocks.h"
#include "deep/deep_render.h"
#include "deep/direct_iteration.h"
#include "deep/location.h"
#include "engine/error.h"
#include "tests/support/public_locations.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace fractal;
using benchclocks::processorSeconds;
using benchclocks::secondsSince;
using testsupport::kPublicLocations;
using testsupport::PublicLocation;

namespace {

// The two sources of a location brought to one form. maxIter repeats the location's own iterations
// as an int, because in a file they may be absent or too large for one.
struct BenchLocation {
    std::string name;
    Location location;
    int maxIter;
};

// A public location by its name, else a .kfr file's, with its Iterations.
std::optional<BenchLocation> benchLocation(const std::string& name) {
    for (const PublicLocation& at : kPublicLocations)
        if (name == at.name)
            return BenchLocation{
                at.name,
                {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), at.maxIter},
                at.maxIter};
    if (!name.ends_with(".kfr"))
        return std::nullopt;
    const Location location = readLocation(name);
    // The upper bound keeps the cast to int below from changing the value.
    if (!location.iterations || *location.iterations > INT32_MAX)
        throw Error(name + ": no Iterations that deep_bench takes");
    return BenchLocation{name, location, static_cast<int>(*location.iterations)};
}

// Each tier's pixels, their share of the pass's processor time and their cost each.
void printTiers(const DeepStatistics& statistics) {
    // The names pair with statistics.tiers by index, so both must keep the same order. A tier
    // added without a name would leave a null pointer here for printf.
    static constexpr const char* kNames[kTiers] = {"interior", "perturbation", "double-double",
                                                   "secondary ref.", "ball"};
    // The shares are taken of this sum over the tiers, so it must be complete before the first row
    // is printed. They add up to 100% before rounding, and a zero sum prints as 0.
    double seconds = 0;
    for (const TierStatistics& tier : statistics.tiers)
        seconds += tier.seconds;
    std::printf("  tier             pixels   seconds  share   µs a pixel\n");
    for (int k = 0; k < kTiers; ++k) {
        const TierStatistics& tier = statistics.tiers[static_cast<std::size_t>(k)];
        std::printf("  %-14s %8lld %9.3f %5.1f%% %12.1f\n", kNames[k],
                    static_cast<long long>(tier.pixels), tier.seconds,
                    seconds > 0 ? 100 * tier.seconds / seconds : 0.0,
                    tier.pixels > 0 ? 1e6 * tier.seconds / static_cast<double>(tier.pixels) : 0.0);
    }
}

// Times the whole pass first and the direct sample second, so the pass's times are closed before
// the sample begins. The pass also supplies what the sample needs: the precision to iterate at and
// the total count that the sample's cost is scaled to.
void bench(const BenchLocation& at, PictureSize size, int directSamples, int threads) {
    const DeepView view = locationView(at.location, size);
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
    // Read after direct is built, so only the iteration itself is charged to the steps.
    const double directStart = processorSeconds();
    std::int64_t sampledSteps = 0;
    for (int k = 0; k < directSamples; ++k) {
        // The samples sit in the middle of equal slices along the picture's diagonal. At 256x144
        // with 4 samples, i is 32, 96, 160, 224 and j is 18, 54, 90, 126.
        const int i = (2 * k + 1) * size.width / (2 * directSamples);
        const int j = (2 * k + 1) * size.height / (2 * directSamples);
        // The extra 1 stands for a step beyond the pixel's count. The picture's total below gets
        // the same addition for each pixel, so both are in the same unit.
        sampledSteps += 1 + direct.count(columnX(view, i, size), rowY(view, j, size));
    }
    const double directPerStep =
        (processorSeconds() - directStart) / static_cast<double>(sampledSteps);
    const double directPicture =
        directPerStep * static_cast<double>(total + size.width * size.height);
    const double directPerPixel = directPicture / (size.width * size.height);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("location %s, %dx%d, MaxIter %d, pixel precision %ld bits\n", at.name.c_str(),
                size.width, size.height, at.maxIter, static_cast<long>(statistics.pixelPrecision));
    std::printf("  wall time        %.3f s (reference orbit %.3f s, %.1f%%, %lld points)\n", wall,
                statistics.referenceSeconds, 100 * statistics.referenceSeconds / wall,
                static_cast<long long>(statistics.referenceLength));
    std::printf("  iterations       %.3g (%.1f ns each on all cores)\n", static_cast<double>(total),
                1e9 * wall / static_cast<double>(total));
    std::printf("  double-double    %lld pixels\n",
                static_cast<long long>(statistics.precisePixels));
    std::printf("  ball pixels      %lld (%lld unproven)\n",
                static_cast<long long>(statistics.ballPixels),
                static_cast<long long>(statistics.unprovenPixels));
    // Linux gives ru_maxrss in KiB. It is the peak of the process so far, so it includes the
    // direct sample.
    std::printf("  peak memory      %.1f MiB\n", usage.ru_maxrss / 1024.0);
    std::printf("  direct           %.0f ns a step, %.4f s a pixel, %.0f s the picture\n",
                1e9 * directPerStep, directPerPixel, directPicture);
    std::printf("  processor time   %.2f s on all threads\n", processor);
    // The second ratio takes the pass's processor time as split evenly over two cores, so 10 s of
    // it counts as 5 s against direct iteration on one core.
    std::printf("  ratio to direct  %.0fx by wall time, %.0fx by processor time on 2 cores\n",
                directPicture / wall, directPicture / (processor / 2));
    printTiers(statistics);
}

} // namespace

// The handler belongs to the whole function, so a standard exception from reading the location or
// from the pass ends as a message and exit code 1.
int main(int argc, char** argv) try {
    const std::string name = argc > 1 ? argv[1] : "1e50";
    // sscanf leaves a field it does not reach as it was, so the size "512" changes only the width
    // and keeps 144.
    PictureSize size{256, 144};
    if (argc > 2)
        std::sscanf(argv[2], "%dx%d", &size.width, &size.height);
    const int directSamples = argc > 3 ? std::atoi(argv[3]) : 4;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 0; // 0: every core
    const std::optional<BenchLocation> at = benchLocation(name);
    if (!at) {
        std::fprintf(stderr, "deep_bench: %s is neither a .kfr file nor one of:", name.c_str());
        for (const PublicLocation& place : kPublicLocations)
            std::fprintf(stderr, " %s", place.name);
        std::fprintf(stderr, "\n");
        return 1;
    }
    bench(*at, size, directSamples, threads);
} catch (const std::exception& e) {
    std::fprintf(stderr, "deep_bench: %s\n", e.what());
    return 1;
}
