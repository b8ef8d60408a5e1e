#include "engine/render.h"

#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

namespace fractal {

namespace {

void renderPlain(const View& view, const RenderInputs& in, const ProgressSink& progress,
                 const PixelSink& pixel, const RenderOptions& options) {
    const EscapeTest test = escapeTest(in);
    const PictureSize size = options.size;
    for (int i = 0; i < size.width; ++i) {
        for (int j = 0; j < size.height; ++j) {
            progress(progressValue(i, j, size));
            const std::int64_t count = pixelCount(view, in, test, i, j, size);
            if (options.counts)
                options.counts(i, j, count);
            else
                pixel(i, j, colorValue(count, in.maxIter));
        }
    }
}

// One coordinate per column or row, computed once; NaN marks one that overflowed.
template <typename Coordinate> std::vector<double> axis(int length, Coordinate coordinate) {
    std::vector<double> values(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k) {
        try {
            values[k] = coordinate(k);
        } catch (const Error&) {
            values[k] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    return values;
}

// The position changes about a hundred times in a pass: find each change by bisection over
// progressValue itself instead of dividing at every pixel.
class ProgressSteps {
  public:
    explicit ProgressSteps(PictureSize size)
        : size_(size), pixels_(std::int64_t{size.width} * size.height) {
        advance(0);
    }

    int at(std::int64_t pixel) {
        if (pixel >= nextChange_)
            advance(pixel);
        return position_;
    }

  private:
    int valueAt(std::int64_t pixel) const {
        return progressValue(static_cast<int>(pixel / size_.height),
                             static_cast<int>(pixel % size_.height), size_);
    }

    void advance(std::int64_t pixel) {
        position_ = valueAt(pixel);
        std::int64_t low = pixel, high = pixels_; // valueAt(low) == position_; high is past it
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (valueAt(middle) == position_ ? low : high) = middle;
        }
        nextChange_ = high;
    }

    PictureSize size_;
    std::int64_t pixels_;
    int position_ = 0;
    std::int64_t nextChange_ = 0;
};

// Colour values of the counts that occur most, computed once a pass.
class ColorTable {
  public:
    explicit ColorTable(int maxIter) : maxIter_(maxIter) {
        // MaxIter 0 raises at the first pixel, which must come after its progress. Counts past
        // 4096 are rare (and the table would cost more to fill than it saves): those are
        // computed as they come.
        const std::int64_t size = maxIter == 0 ? 0 : std::min<std::int64_t>(maxIter, 4095) + 2;
        for (std::int64_t count = 0; count < size; ++count)
            colors_.push_back(colorValue(count, maxIter));
    }

    TColor operator()(std::uint32_t count) const {
        return count < colors_.size() ? colors_[count] : colorValue(count, maxIter_);
    }

  private:
    int maxIter_;
    std::vector<TColor> colors_;
};

// Workers take blocks of columns in pass order; the calling thread hands each column over as
// soon as its block is done, and stops at the first error, where the workers are stopped too;
// an exception on a worker is rethrown here.
// A block spans several columns so that the lanes of a kernel stay busy to its end.
void renderParallel(const View& view, const RenderInputs& in, const ProgressSink& progress,
                    const PixelSink& pixel, const RenderOptions& options) {
    constexpr int kBlockColumns = 4;
    constexpr std::chrono::milliseconds kLookForStopEvery{20};
    const PictureSize size = options.size;
    const auto height = static_cast<std::size_t>(size.height);
    const int blocks = (size.width + kBlockColumns - 1) / kBlockColumns;
    const std::vector<double> xs = axis(size.width, [&](int i) { return columnX(view, i, size); });
    const std::vector<double> ys = axis(size.height, [&](int j) { return rowY(view, j, size); });
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(size.width) * height);
    const auto done = std::make_unique<std::atomic<bool>[]>(blocks);
    std::atomic<int> nextBlock{0};
    std::atomic<int> lastNeeded{blocks - 1}; // no block past an overflow is needed

    const LaneKernel kernel = laneKernel(options.kernel.value_or(widestKernel()));
    WorkerPool workers; // stopped and joined however the pass ends
    const auto work = [&](std::stop_token stop) {
        for (int b = nextBlock++; b <= lastNeeded && !stop.stop_requested(); b = nextBlock++) {
            const int first = b * kBlockColumns;
            const ColumnBlock block{xs.data() + first, std::min(kBlockColumns, size.width - first),
                                    ys.data(), size.height, counts.data() + first * height};
            if (!kernel(in, block, options.detectCycles, stop))
                return;
            std::uint32_t* end = block.counts + block.pixels();
            if (std::find(block.counts, end, kOverflowCount) != end) {
                int needed = lastNeeded;
                while (b < needed && !lastNeeded.compare_exchange_weak(needed, b)) {
                }
            }
            done[b].store(true, std::memory_order_release);
            workers.notify();
        }
    };
    workers.start(options.threads, work);
    ProgressSteps positions(size);
    const ColorTable colors(in.maxIter);
    std::int64_t passIndex = 0;
    for (int i = 0; i < size.width; ++i) {
        const auto& block = done[i / kBlockColumns];
        workers.waitUntil([&] { return block.load(std::memory_order_acquire); }, kLookForStopEvery,
                          [&] {
                              if (options.stop.stop_requested())
                                  throw PassStopped{};
                          });
        const std::uint32_t* column = counts.data() + i * height;
        for (int j = 0; j < size.height; ++j) {
            progress(positions.at(passIndex++));
            if (column[j] == kOverflowCount)
                throw Error(kOverflow);
            if (options.counts)
                options.counts(i, j, column[j]);
            else
                pixel(i, j, colors(column[j]));
        }
    }
    workers.finish();
}

} // namespace

void renderView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                const PixelSink& pixel, const RenderOptions& options) {
    if (options.plain)
        renderPlain(view, in, progress, pixel, options);
    else
        renderParallel(view, in, progress, pixel, options);
}

} // namespace fractal
