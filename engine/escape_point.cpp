/*
 * Replays escaped pixels to recover the point where each orbit left, as input for smooth
 * colouring. The picture-wide function shares columns among worker threads through one atomic
 * counter, and each worker calls the single-pixel function for the pixels that escaped.
 */
#include "engine/escape_point.h"

#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>

namespace fractal {

EscapePoint escapePoint(const View& view, const RenderInputs& in, int i, int j, PictureSize size,
                        std::int64_t count) {
    const EscapeTest test = escapeTest(in);
    const Point p = pixelPoint(view, i, j, size);
    Orbit z = startOrbit(in, p.x, p.y);
    // escapeCount's steps: count steps that stayed, then the one that left.
    for (std::int64_t k = 0; k <= count; ++k)
        advance(z);
    const double dx = z.zx - test.ox, dy = z.zy - test.oy;
    return {dx * dx + dy * dy, static_cast<double>(test.bound)};
}

std::vector<EscapePoint> escapePoints(const View& view, const RenderInputs& in, PictureSize size,
                                      const std::vector<std::int64_t>& counts, int threads) {
    const double bound = static_cast<double>(escapeTest(in).bound);
    std::vector<EscapePoint> points(counts.size(), EscapePoint{0, bound});
    std::atomic<int> nextColumn{0};
    const auto work = [&](std::stop_token stop) {
        // Each increment claims a whole column, so no two workers write the same element and the
        // points need no lock.
        for (int i = nextColumn++; i < size.width && !stop.stop_requested(); i = nextColumn++) {
            for (int j = 0; j < size.height; ++j) {
                const std::size_t k = static_cast<std::size_t>(i) * size.height + j;
                if (counts[k] <= in.maxIter)
                    points[k] = escapePoint(view, in, i, j, size, counts[k]);
            }
        }
    };
    WorkerPool workers; // joined before the points are given away
    workers.start(threads, work);
    workers.finish();
    return points;
}

} // namespace fractal
