// A zoom film's cost, frame by frame as fractal-render --film renders it: from the preset down to
// a public location, the default mode where doubles resolve a frame and deep mode past them.
// Deep frames take their reference orbit from one computed at the target for the whole film, or
// each from one of its own, which is what films cost before the orbit was shared.
//
//   film_bench [location] [frames] [WxH] [shared|own|both]
#include "bench/clocks.h"
#include "deep/deep_render.h"
#include "deep/film.h"
#include "deep/location.h"
#include "deep/reference_orbit.h"
#include "platform/number_text.h"
#include "tests/support/public_locations.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace fractal;
using benchclocks::processorSeconds;
using benchclocks::secondsSince;
using testsupport::kPublicLocations;
using testsupport::PublicLocation;

namespace {

// The figures of one whole run of the film. The reference time and the ball pixels come from deep
// frames alone, while wall and processor time cover every frame.
struct FilmTiming {
    double wall = 0;
    double processor = 0;
    double reference = 0; // wall time in reference orbits
    int deepFrames = 0;
    std::int64_t ballPixels = 0;
};

// Renders the frames in order and discards the pixels, since only the cost is wanted. Each frame
// picks its own mode; shared decides whether deep frames are handed one orbit or leave
// options.reference unset, in which case the orbit's time is taken from that frame's statistics.
FilmTiming renderFilm(const Film& film, PictureSize size, bool shared) {
    FilmTiming timing;
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = processorSeconds();
    // Stays empty until the first deep frame needs it, so a film that never leaves doubles
    // computes no orbit here. Once made, it is kept until the film ends.
    std::shared_ptr<const ReferenceOrbit> reference;
    for (int k = 0; k < film.frameCount; ++k) {
        const DeepView view = frameView(film, k);
        const int maxIter = frameMaxIter(film, k);
        if (!needsDeep(view, size)) {
            // The decimals reach double by way of their text. The dereference relies on readDouble
            // accepting what text() writes.
            const auto nearest = [](const Decimal& d) { return *readDouble(d.text()); };
            RenderOptions options;
            options.size = size;
            renderView(
                View{nearest(view.xmin), nearest(view.xmax), nearest(view.ymin), nearest(view.ymax),
                     true},
                renderInputs(kMandelbrot, maxIter), [](int) {}, [](int, int, TColor) {}, options);
            continue;
        }
        DeepInputs in;
        in.maxIter = maxIter;
        DeepRenderOptions options{0, size};
        if (shared) {
            if (!reference) {
                const auto orbitStart = std::chrono::steady_clock::now();
                DeepInputs target = in;
                // The orbit is made with the last frame's MaxIter, since later frames reuse it and
                // MaxIter may change along the film. Only the copy is altered: in keeps this
                // frame's own limit for deepCounts.
                target.maxIter = frameMaxIter(film, film.frameCount - 1);
                reference = referenceOrbitFor(film.target, target, size);
                timing.reference += secondsSince(orbitStart);
            }
            options.reference = reference;
        }
        const DeepStatistics statistics = deepCounts(
            view, in, [](int) {}, [](int, int, std::int64_t) {}, options);
        // A shared orbit was timed above where it was computed, so only a frame's own orbit is
        // added here.
        if (!shared)
            timing.reference += statistics.referenceSeconds;
        ++timing.deepFrames;
        timing.ballPixels += statistics.ballPixels;
    }
    timing.wall = secondsSince(start);
    timing.processor = processorSeconds() - processorStart;
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "1e50";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
    PictureSize size{640, 360};
    if (argc > 3)
        std::sscanf(argv[3], "%dx%d", &size.width, &size.height);
    const std::string modes = argc > 4 ? argv[4] : "both";
    for (const PublicLocation& at : kPublicLocations) {
        if (name != at.name)
            continue;
        Film film;
        applyPreset(film.start, kMandelbrot);
        // The view is derived for this picture size, so renderFilm must be given the same one.
        film.target = locationView(Location{Decimal::parse(at.re), Decimal::parse(at.im),
                                            Decimal::parse(at.zoom), at.maxIter},
                                   size);
        film.frameCount = frames;
        film.maxIterFrom = 100;
        film.maxIterTo = at.maxIter;
        std::printf("film of %d frames to %s, %dx%d, MaxIter 100 to %d, every core\n", frames,
                    at.name, size.width, size.height, at.maxIter);
        // Both rounds get the same film, so their lines differ only in how the orbit is obtained.
        // "own" skips the first round and "shared" the second.
        for (const bool shared : {true, false}) {
            if (modes != "both" && modes != (shared ? "shared" : "own"))
                continue;
            const FilmTiming t = renderFilm(film, size, shared);
            std::printf("  %-23s %8.2f s wall, %8.2f s processor, %6.2f s in reference orbits, "
                        "%d deep frames, %lld ball pixels\n",
                        shared ? "one orbit for the film" : "an orbit for each frame", t.wall,
                        t.processor, t.reference, t.deepFrames,
                        static_cast<long long>(t.ballPixels));
        }
    }
}
