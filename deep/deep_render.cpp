#include "deep/deep_render.h"

#include "deep/ball_iteration.h"
#include "deep/bla_table.h"
#include "deep/known_components.h"
#include "deep/pixel_orbit.h"
#include "deep/reference_orbit.h"
#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace fractal {

namespace {

// The reference keeps this many bits past the pixels', so that its drift stays far below them
// over long orbits.
constexpr int kReferenceExtraBits = 64;

// How far a pixel below one that never escaped is followed in ball arithmetic for a cycle
// before perturbation takes it: inside a component of a short period its orbit settles within
// these steps but near the boundary. A column tries no more once a trial fails, so that a deep
// view's components, whose periods are past these steps, cost one trial a column.
constexpr std::int64_t kCycleSteps = 1 << 12;

// How long the calling thread waits for a column before reporting its position again.
constexpr std::chrono::milliseconds kReportEvery{20};

std::vector<AxisOffset> offsets(int length, const mpq_class& start,
                                const std::function<mpq_class(int)>& coordinate) {
    std::vector<AxisOffset> values;
    values.reserve(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k)
        values.push_back(axisOffset(coordinate(k), start));
    return values;
}

// The pixels' coordinates near enough for the quick look of the component test, whose margin
// is far wider than their error, without the exact rationals a deep view's pixels take long to
// make: start + (end - start) k / length in doubles.
std::vector<double> roundedCoordinates(const Decimal& start, const Decimal& end, int length) {
    const double from = start.rational().get_d();
    const double width = mpq_class(end.rational() - start.rational()).get_d();
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k)
        values.push_back(from + width * k / length);
    return values;
}

struct RoundedPixels {
    RoundedPixels(const DeepView& view, PictureSize size)
        : columns(roundedCoordinates(view.xmin, view.xmax, size.width)),
          rows(roundedCoordinates(view.ymin, view.ymax, size.height)) {}

    std::vector<double> columns;
    std::vector<double> rows;
};

// Whether pixel (i, j) of a Mandelbrot view lies in the main cardioid or the disk of period 2,
// which settles its count at MaxIter + 1.
bool inKnownComponent(const DeepView& view, const RoundedPixels& rounded, int i, int j,
                      PictureSize size) {
    return nearKnownPartOfTheSet(rounded.columns[static_cast<std::size_t>(i)],
                                 rounded.rows[static_cast<std::size_t>(j)]) &&
           inKnownPartOfTheSet(columnX(view, i, size), rowY(view, j, size));
}

bool everyPixelInKnownComponent(const DeepView& view, const DeepInputs& in,
                                const RoundedPixels& rounded, PictureSize size) {
    if (in.type != kMandelbrot)
        return false;
    for (int i = 0; i < size.width; ++i)
        for (int j = 0; j < size.height; ++j)
            if (!inKnownComponent(view, rounded, i, j, size))
                return false;
    return true;
}

// The pass's shared state: every column is computed by one worker, then handed over. A pass
// whose every pixel a component test settles makes no reference orbit, however long MaxIter.
class DeepPass {
  public:
    DeepPass(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
             const DeepRenderOptions& options)
        : view_(view), in_(in), size_(options.size),
          pixelPrecision_(pixelPrecision(view, options.size, 64)), rounded_(view, size_),
          interiorOnly_(everyPixelInKnownComponent(view, in, rounded_, size_)),
          reference_(interiorOnly_ ? nullptr
                     : options.reference
                         ? options.reference
                         : referenceOrbitFor(view, in, size_, [&] { progress(0); })),
          columns_(interiorOnly_ ? std::vector<AxisOffset>()
                                 : offsets(size_.width, reference_->startX(),
                                           [&](int i) { return columnX(view, i, size_); })),
          rows_(interiorOnly_ ? std::vector<AxisOffset>()
                              : offsets(size_.height, reference_->startY(),
                                        [&](int j) { return rowY(view, j, size_); })),
          bla_(options.approximate && !interiorOnly_ ? approximations([&] { progress(0); })
                                                     : nullptr),
          counts_(static_cast<std::size_t>(size_.width) * size_.height),
          done_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(size_.width))) {}

    // The workers' pool requests the pass's stop, which the double-double table sees too.
    std::stop_source stopSource() const { return stop_; }

    void work(const std::stop_token& stop, WorkerPool& workers) try {
        const std::unique_ptr<const PixelOrbit> orbit =
            interiorOnly_ ? nullptr
                          : std::make_unique<const PixelOrbit>(*reference_, in_, bla_.get());
        ProvenIteration proven(in_, pixelPrecision_);
        BallIteration cycles(in_, pixelPrecision_); // destroyed before proven frees Arb's cache
        // A deep column can take minutes: a stop is seen at the next pixel, and a column it cut
        // short is never handed over.
        for (int i = nextColumn_++; i < size_.width && !stop.stop_requested(); i = nextColumn_++) {
            bool trials = true;
            for (int j = 0; j < size_.height && !stop.stop_requested(); ++j) {
                const std::optional<std::int64_t> count =
                    pixelCount(orbit.get(), proven, cycles, trials, i, j, stop);
                counts_[static_cast<std::size_t>(i) * size_.height + j] = count.value_or(0);
            }
            if (stop.stop_requested())
                return;
            done_[static_cast<std::size_t>(i)].store(true, std::memory_order_release);
            workers.notify();
        }
    } catch (const TableStopped&) {
        // Stopped while a table of approximations was built: nothing more to hand over.
    }

    void handOver(WorkerPool& workers, const ProgressSink& progress, const CountSink& count) {
        for (int i = 0; i < size_.width; ++i) {
            const std::atomic<bool>& done = done_[static_cast<std::size_t>(i)];
            workers.waitUntil([&] { return done.load(std::memory_order_acquire); }, kReportEvery,
                              [&] { progress(progressValue(i, 0, size_)); });
            for (int j = 0; j < size_.height; ++j) {
                progress(progressValue(i, j, size_));
                count(i, j, counts_[static_cast<std::size_t>(i) * size_.height + j]);
            }
        }
    }

    DeepStatistics statistics() const {
        DeepStatistics result;
        result.pixelPrecision = pixelPrecision_;
        result.referencePrecision = reference_ ? reference_->precision() : 0;
        result.referenceLength = reference_ ? static_cast<std::int64_t>(reference_->size()) : 0;
        result.precisePixels = precisePixels_;
        result.ballPixels = static_cast<std::int64_t>(ballProofs_.size());
        for (const BallProof& proof : ballProofs_)
            if (counts_[static_cast<std::size_t>(proof.i) * size_.height + proof.j] == kUnproven)
                ++result.unprovenPixels;
        result.ballProofs = ballProofs_;
        return result;
    }

  private:
    // Pixel (i, j)'s count: by the component test (Mandelbrot), else by a short ball orbit that
    // may settle on a cycle when the pixel above never escaped and the column's trials have not
    // failed, else perturbation, else the proof in ball arithmetic; nothing when stopped.
    std::optional<std::int64_t> pixelCount(const PixelOrbit* orbit, ProvenIteration& proven,
                                           BallIteration& cycles, bool& trials, int i, int j,
                                           std::stop_token stop) {
        const std::int64_t never = std::max<std::int64_t>(std::int64_t{in_.maxIter} + 1, 0);
        // A point that never escapes counts every step, MaxIter + 1, and none below MaxIter 0.
        if (in_.type == kMandelbrot && inKnownComponent(view_, rounded_, i, j, size_))
            return never;
        if (trials && j > 0 &&
            counts_[static_cast<std::size_t>(i) * size_.height + j - 1] == never) {
            const BallOutcome outcome =
                cycles.count(columnX(view_, i, size_), rowY(view_, j, size_), stop, kCycleSteps);
            if (outcome.kind == BallOutcome::Kind::Stopped)
                return std::nullopt;
            if (outcome.kind == BallOutcome::Kind::Proven)
                return outcome.count;
            trials = false;
        }
        const PixelOffset offset{
            columns_[i].value, rows_[j].value, columns_[i].error + rows_[j].error,
            columns_[i].low,   rows_[j].low,   columns_[i].preciseError + rows_[j].preciseError};
        const PixelOrbit::Count settled = orbit->count(offset);
        if (!settled.value)
            return provenCount(proven, i, j, stop);
        if (settled.precise)
            ++precisePixels_;
        return settled.value;
    }

    // A pixel the bounds left, proven in ball arithmetic; nothing when stopped.
    std::optional<std::int64_t> provenCount(ProvenIteration& proven, int i, int j,
                                            std::stop_token stop) {
        const std::optional<ProvenCount> count =
            proven.count(columnX(view_, i, size_), rowY(view_, j, size_), stop);
        if (!count)
            return std::nullopt;
        const std::lock_guard lock(proofsMutex_);
        ballProofs_.push_back({i, j, count->precision});
        return count->count;
    }

    // At least every pixel's |offset| from the reference's start, as |x| + |y|.
    FloatExp offsetBound() const {
        const auto largest = [](const std::vector<AxisOffset>& offsets) {
            FloatExp bound = 0;
            for (const AxisOffset& offset : offsets)
                if (bound < abs(offset.value) + offset.error)
                    bound = abs(offset.value) + offset.error;
            return bound;
        };
        return (largest(columns_) + largest(rows_)) * FloatExp(1 + 0x1p-50);
    }

    // The approximations' tables, for every |δc| of the picture (Mandelbrot; Julia has none).
    // The FloatExp one only where pixels start below the doubles, where it is needed.
    std::unique_ptr<BlaTables> approximations(const std::function<void()>& tick) const {
        const FloatExp offsets = offsetBound();
        const FloatExp bound = in_.type == kMandelbrot ? offsets : FloatExp();
        auto tables = std::make_unique<BlaTables>(
            BlaTables{BlaTableIn<double>(*reference_, in_,
                                         (bound.toDouble() + 0x1p-1000) * (1 + 0x1p-50), tick),
                      std::nullopt});
        if (!offsets.isAbove(-400))
            tables->tiny.emplace(*reference_, in_, bound, tick);
        tables->stop = stop_.get_token();
        tables->inputs = in_;
        return tables;
    }

    const DeepView& view_;
    const DeepInputs& in_;
    PictureSize size_;
    mpfr_prec_t pixelPrecision_;
    RoundedPixels rounded_;
    bool interiorOnly_; // every pixel in a known component: no orbit, no tables
    std::stop_source stop_;
    std::shared_ptr<const ReferenceOrbit> reference_;
    std::vector<AxisOffset> columns_;
    std::vector<AxisOffset> rows_;
    std::unique_ptr<BlaTables> bla_;
    std::vector<std::int64_t> counts_;
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::atomic<int> nextColumn_{0};
    std::mutex proofsMutex_;
    std::vector<BallProof> ballProofs_; // under proofsMutex_
    std::atomic<std::int64_t> precisePixels_{0};
};

} // namespace

std::shared_ptr<const ReferenceOrbit> referenceOrbitFor(const DeepView& view, const DeepInputs& in,
                                                        PictureSize size,
                                                        const std::function<void()>& tick) {
    return std::make_shared<const ReferenceOrbit>(
        view, in, pixelPrecision(view, size, 64) + kReferenceExtraBits, tick);
}

bool everyPixelInKnownComponent(const DeepView& view, const DeepInputs& in, PictureSize size) {
    return everyPixelInKnownComponent(view, in, RoundedPixels(view, size), size);
}

DeepStatistics deepCounts(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const CountSink& count, const DeepRenderOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    DeepPass pass(view, in, progress, options);
    const std::chrono::duration<double> referenceTime = std::chrono::steady_clock::now() - start;
    {
        WorkerPool workers(pass.stopSource()); // stopped and joined however the pass ends
        workers.start(options.threads, [&](std::stop_token stop) { pass.work(stop, workers); });
        pass.handOver(workers, progress, count);
        workers.finish();
    }
    DeepStatistics statistics = pass.statistics();
    statistics.referenceSeconds = referenceTime.count();
    return statistics;
}

TColor deepColor(std::int64_t count, int maxIter) {
    return count == kUnproven ? kUnprovenColor : colorValue(count, maxIter);
}

DeepStatistics renderDeep(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const PixelSink& pixel, const DeepRenderOptions& options) {
    return deepCounts(
        view, in, progress,
        [&](int i, int j, std::int64_t count) { pixel(i, j, deepColor(count, in.maxIter)); },
        options);
}

} // namespace fractal
