#include "render.h"

#include "column_counts.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace fractal {

namespace {

void renderPlain(const View& view, const RenderInputs& in, const ProgressSink& progress,
                 const PixelSink& pixel, PictureSize size) {
    const EscapeTest test = escapeTest(in);
    for (int i = 0; i < size.width; ++i) {
        for (int j = 0; j < size.height; ++j) {
            progress(progressValue(i, j, size));
            const Point p = pixelPoint(view, i, j, size);
            const std::int64_t count = escapeCount(startOrbit(in, p.x, p.y), test, in.maxIter);
            pixel(i, j, colorValue(count, in.maxIter));
        }
    }
}

int threadCount(int asked) {
    if (asked > 0)
        return asked;
    return std::max(1u, std::thread::hardware_concurrency());
}

// Workers take columns in pass order; the calling thread hands each column over as soon as it
// is done, and stops at the first error, where the workers are stopped too.
void renderParallel(const View& view, const RenderInputs& in, const ProgressSink& progress,
                    const PixelSink& pixel, const RenderOptions& options) {
    const PictureSize size = options.size;
    const auto height = static_cast<std::size_t>(size.height);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(size.width) * height);
    const auto done = std::make_unique<std::atomic<bool>[]>(size.width);
    std::atomic<int> nextColumn{0};
    std::atomic<int> lastNeeded{size.width - 1}; // no column past an overflow is needed

    const auto work = [&](std::stop_token stop) {
        for (int i = nextColumn++; i <= lastNeeded && !stop.stop_requested(); i = nextColumn++) {
            std::uint32_t* column = counts.data() + i * height;
            if (!columnCounts(view, in, size, i, column, options.detectCycles, stop))
                return;
            if (std::find(column, column + height, kOverflowCount) != column + height) {
                int needed = lastNeeded;
                while (i < needed && !lastNeeded.compare_exchange_weak(needed, i)) {
                }
            }
            done[i].store(true, std::memory_order_release);
            done[i].notify_one();
        }
    };
    std::vector<std::jthread> workers; // stopped and joined however the pass ends
    for (int k = threadCount(options.threads); k > 0; --k)
        workers.emplace_back(work);

    for (int i = 0; i < size.width; ++i) {
        done[i].wait(false, std::memory_order_acquire);
        const std::uint32_t* column = counts.data() + i * height;
        for (int j = 0; j < size.height; ++j) {
            progress(progressValue(i, j, size));
            if (column[j] == kOverflowCount)
                throw Error(kOverflow);
            pixel(i, j, colorValue(column[j], in.maxIter));
        }
    }
}

} // namespace

void renderView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                const PixelSink& pixel, const RenderOptions& options) {
    if (options.plain)
        renderPlain(view, in, progress, pixel, options.size);
    else
        renderParallel(view, in, progress, pixel, options);
}

} // namespace fractal
