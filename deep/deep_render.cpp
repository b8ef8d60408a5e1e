#include "deep/deep_render.h"

#include "deep/ball_iteration.h"
#include "deep/bla_table.h"
#include "deep/known_components.h"
#include "deep/pass_plan.h"
#include "deep/pass_tables.h"
#include "deep/pixel_orbit.h"
#include "deep/reference_orbit.h"
#include "deep/secondary_references.h"
#include "deep/upper_bound.h"
#include "engine/helper_threads.h"
#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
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

// How long the calling thread waits for a column before previewing what is done and reporting its
// position again.
constexpr std::chrono::milliseconds kReportEvery{20};

// The preparation's jobs are short: beyond so many helpers they end no sooner, and each is a
// thread to start.
constexpr int kMostHelpers = 31;

int threadsOf(int threads) {
    return threads > 0 ? threads : schedulableCores();
}

mpfr_prec_t referencePrecision(const DeepView& view, PictureSize size) {
    return pixelPrecision(view, size, 64) + kReferenceExtraBits;
}

// The reference orbit and the pixels' offsets from its start, columns then rows.
struct PassReference {
    std::shared_ptr<const ReferenceOrbit> orbit;
    std::vector<AxisOffset> columns;
    std::vector<AxisOffset> rows;
    std::unique_ptr<BlaTables> tables; // made beside the orbit, when it is the pass's own
};

// The offsets of the columns, then the rows, one a part: each is exact arithmetic on numbers of
// thousands of digits in a deep view, so that a picture's offsets take half as long as its orbit.
class Offsets {
  public:
    Offsets(const DeepView& view, PictureSize size, mpq_class startX, mpq_class startY,
            PassReference& into)
        : view_(view), size_(size), startX_(std::move(startX)), startY_(std::move(startY)),
          into_(into) {
        into.columns.resize(static_cast<std::size_t>(size.width));
        into.rows.resize(static_cast<std::size_t>(size.height));
    }

    std::size_t parts() const { return into_.columns.size() + into_.rows.size(); }

    void make(std::size_t k) {
        const std::size_t width = into_.columns.size();
        if (k < width)
            into_.columns[k] = axisOffset(columnX(view_, static_cast<int>(k), size_), startX_);
        else
            into_.rows[k - width] =
                axisOffset(rowY(view_, static_cast<int>(k - width), size_), startY_);
    }

  private:
    const DeepView& view_;
    PictureSize size_;
    mpq_class startX_;
    mpq_class startY_;
    PassReference& into_;
};

// At least every pixel's |offset| from the reference's start, as |x| + |y|: an end column's and
// an end row's, since the offsets, rounded to nearest, grow with their distance from the start,
// and so do their errors.
FloatExp offsetBound(const AxisOffset& left, const AxisOffset& right, const AxisOffset& top,
                     const AxisOffset& bottom) {
    const auto larger = [](const AxisOffset& a, const AxisOffset& b) {
        return std::max(abs(a.value) + a.error, abs(b.value) + b.error);
    };
    return valueUp(larger(left, right) + larger(top, bottom));
}

// The orbit is one step after another, each needing the last, on the calling thread; the offsets
// need only its start, and the tables of skips only the points it has settled, so the helpers
// make them meanwhile, and this thread the rest after it. Tables only where asked and the orbit
// is the pass's own (a given one's are made after).
PassReference passReference(const DeepView& view, const DeepInputs& in,
                            const DeepRenderOptions& options, HelperThreads& helpers,
                            std::stop_token stop, const std::function<void()>& tick) {
    const PictureSize size = options.size;
    PassReference made;
    if (options.reference) {
        made.orbit = options.reference;
        Offsets offsets(view, size, made.orbit->startX(), made.orbit->startY(), made);
        helpers.run(
            offsets.parts(), [&](std::size_t k) { offsets.make(k); }, tick);
        return made;
    }
    const mpfr_prec_t precision = referencePrecision(view, size);
    const mpq_class startX = ReferenceOrbit::startX(view, precision);
    const mpq_class startY = ReferenceOrbit::startY(view, precision);
    std::optional<TablesBeside> tables;
    if (options.approximate)
        tables.emplace(
            emptyTables(in,
                        offsetBound(axisOffset(columnX(view, 0, size), startX),
                                    axisOffset(columnX(view, size.width - 1, size), startX),
                                    axisOffset(rowY(view, 0, size), startY),
                                    axisOffset(rowY(view, size.height - 1, size), startY)),
                        std::move(stop)));
    Offsets offsets(view, size, startX, startY, made);
    // The tables' part last, so that the offsets come first on few helpers.
    helpers.start(offsets.parts() + (tables ? 1 : 0), [&](std::size_t k) {
        if (k < offsets.parts())
            offsets.make(k);
        else
            tables->follow();
    });
    try {
        ReferenceOrbit::SettledPoints settled;
        if (tables)
            settled = [&](const ReferenceOrbit& orbit, std::size_t points) {
                tables->settled(orbit, points);
            };
        made.orbit = std::make_shared<const ReferenceOrbit>(
            view, in, precision, tick, ReferenceOrbit::kNoPointLimit, std::move(settled));
    } catch (...) {
        if (tables)
            tables->ended();
        helpers.abandon();
        throw;
    }
    if (tables)
        tables->ended();
    helpers.wait(tick);
    if (tables)
        made.tables = tables->finished(*made.orbit, tick, helpers);
    return made;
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

// The pass's shared state: every piece of its plan is computed by one worker, then each column
// is handed over once all of its pieces are. A pass whose every pixel a component test settles
// makes no reference orbit, however long MaxIter.
class DeepPass {
  public:
    DeepPass(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
             const DeepRenderOptions& options)
        : view_(view), in_(in), size_(options.size),
          pixelPrecision_(pixelPrecision(view, options.size, 64)), rounded_(view, size_),
          interiorOnly_(everyPixelInKnownComponent(view, in, rounded_, size_)),
          helpers_(std::in_place,
                   interiorOnly_ ? 0 : std::min(threadsOf(options.threads) - 1, kMostHelpers)),
          made_(interiorOnly_ ? PassReference()
                              : passReference(view, in, options, *helpers_, stop_.get_token(),
                                              [&] { progress(0); })),
          reference_(made_.orbit), columns_(made_.columns), rows_(made_.rows),
          bla_(!options.approximate || interiorOnly_ ? nullptr
               : made_.tables                        ? std::move(made_.tables)
                              : approximations([&] { progress(0); }, *helpers_)),

          counts_(static_cast<std::size_t>(size_.width) * size_.height),
          plan_(size_, static_cast<bool>(options.preview)), estimate_(plan_, size_),
          pieceDone_(std::make_unique<std::atomic<bool>[]>(plan_.pieces().size())),
          pieceSeconds_(plan_.pieces().size()), seen_(plan_.pieces().size()),
          piecesLeft_(std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(size_.width))),
          unsettledLeft_(
              std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(size_.width))),
          unsettled_(counts_.size()), previewing_(static_cast<bool>(options.preview)),
          secondary_(view, in, size_, pixelPrecision_ + kReferenceExtraBits, options.approximate,
                     plan_.pieces().size()) {
        // Each column is in one piece of each level.
        const int levels = plan_.pieces().back().level + 1;
        for (int i = 0; i < size_.width; ++i)
            piecesLeft_[static_cast<std::size_t>(i)].store(levels);
        helpers_.reset();
    }

    // The workers' pool requests the pass's stop, which the double-double table sees too.
    std::stop_source stopSource() const { return stop_; }

    void work(const std::stop_token& stop, WorkerPool& workers) try {
        const std::unique_ptr<const PixelOrbit> orbit =
            interiorOnly_ ? nullptr
                          : std::make_unique<const PixelOrbit>(
                                *reference_, in_, blaTables_.load(std::memory_order_acquire));
        ProvenIteration proven(in_, pixelPrecision_ + kReferenceExtraBits);
        BallIteration cycles(in_, pixelPrecision_); // destroyed before proven frees Arb's cache
        const std::vector<PassPlan::Piece>& pieces = plan_.pieces();
        // A deep piece can take minutes: a stop is seen at the next pixel, and a piece it cut
        // short is never handed over.
        for (std::size_t k = nextPiece_++; k < pieces.size() && !stop.stop_requested();
             k = nextPiece_++) {
            const PassPlan::Piece piece = pieces[k];
            const auto start = std::chrono::steady_clock::now();
            Trials trials;
            TierClock tiers;
            plan_.forEachPixel(piece, [&](int i, int j) {
                if (!stop.stop_requested())
                    settle(orbit.get(), cycles, trials, tiers, i, j, stop);
            });
            if (stop.stop_requested())
                return;
            addTiers(tiers.tiers);
            pieceSeconds_[k] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            pieceDone_[k].store(true, std::memory_order_release);
            for (int i = piece.column; i < std::min(piece.column + piece.side, size_.width); ++i)
                piecesLeft_[static_cast<std::size_t>(i)].fetch_sub(1, std::memory_order_acq_rel);
            workers.notify();
            // The main pass's tables make room for the clusters' references. A worker that
            // starts only now takes no piece: the orbit it makes never reads them.
            if (secondary_.pieceFinished()) {
                blaTables_.store(nullptr, std::memory_order_release);
                bla_.reset();
            }
        }
        if (stop.stop_requested())
            return;
        // The clusters' time, less the proofs' within it, is the secondary references' tier.
        Tiers late{};
        TierStatistics& balls = late[static_cast<std::size_t>(Tier::Ball)];
        const auto start = std::chrono::steady_clock::now();
        secondary_.work(
            stop,
            [&](int i, int j) {
                const auto proofStart = std::chrono::steady_clock::now();
                const std::optional<std::int64_t> count = provenCount(proven, i, j, stop);
                balls.seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - proofStart)
                        .count();
                balls.pixels += count ? 1 : 0;
                return count;
            },
            [&](int i, int j, std::int64_t count) { settleLate(i, j, count, workers); });
        late[static_cast<std::size_t>(Tier::SecondaryReference)].seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
            balls.seconds;
        addTiers(late);
    } catch (const TableStopped&) {
        // Stopped while a table of approximations was built: nothing more to hand over.
    }

    // Columns in order, each once all its pieces are done; with a preview, the pieces done
    // meanwhile go to it as they come.
    void handOver(WorkerPool& workers, const ProgressSink& progress, const CountSink& count,
                  const PreviewSink& preview) {
        const auto position = [&](int i, int j) {
            if (!preview)
                return progressValue(i, j, size_);
            const bool last = i == size_.width - 1 && j == size_.height - 1;
            return last ? 100 : std::min(shownPosition_, 99);
        };
        for (int i = 0; i < size_.width; ++i) {
            const std::atomic<int>& left = piecesLeft_[static_cast<std::size_t>(i)];
            const std::atomic<int>& unsettled = unsettledLeft_[static_cast<std::size_t>(i)];
            workers.waitUntil(
                [&] {
                    return left.load(std::memory_order_acquire) == 0 &&
                           unsettled.load(std::memory_order_acquire) == 0;
                },
                kReportEvery,
                [&] {
                    previewDone(preview);
                    progress(position(i, 0));
                });
            previewDone(preview);
            for (int j = 0; j < size_.height; ++j) {
                progress(position(i, j));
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
        result.secondaryPixels = secondary_.settledPixels();
        result.ballPixels = static_cast<std::int64_t>(ballProofs_.size());
        for (const BallProof& proof : ballProofs_)
            if (counts_[static_cast<std::size_t>(proof.i) * size_.height + proof.j] == kUnproven)
                ++result.unprovenPixels;
        result.ballProofs = ballProofs_;
        result.tiers = tiers_;
        // Where the references near them settled no pixel, their tries count with the proofs
        // that did, or nowhere.
        TierStatistics& secondary =
            result.tiers[static_cast<std::size_t>(Tier::SecondaryReference)];
        TierStatistics& ball = result.tiers[static_cast<std::size_t>(Tier::Ball)];
        secondary.pixels = result.secondaryPixels;
        if (secondary.pixels == 0) {
            if (ball.pixels > 0)
                ball.seconds += secondary.seconds;
            secondary.seconds = 0;
        }
        return result;
    }

  private:
    // What a piece (a column, or a band's samples, from the top down) has seen of cycle trials:
    // it tries no more once one fails, and tries only below a pixel of its own that never
    // escaped.
    struct Trials {
        bool allowed = true;
        bool aboveNever = false;
    };
    using Tiers = std::array<TierStatistics, kTiers>;
    struct Settled {
        std::int64_t count;
        std::optional<Tier> tier; // none: left to SecondaryReferences
    };
    // A piece's pixels by tier, each pixel timed from the end of the one before it: one reading
    // of the clock a pixel, which takes microseconds at the least.
    struct TierClock {
        Tiers tiers{};
        std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

        void settled(Tier by) {
            const auto now = std::chrono::steady_clock::now();
            TierStatistics& tier = tiers[static_cast<std::size_t>(by)];
            ++tier.pixels;
            tier.seconds += std::chrono::duration<double>(now - last).count();
            last = now;
        }
        // A pixel left to the references near it: its first try counts with their tier.
        void skipped() {
            const auto now = std::chrono::steady_clock::now();
            tiers[static_cast<std::size_t>(Tier::SecondaryReference)].seconds +=
                std::chrono::duration<double>(now - last).count();
            last = now;
        }
    };

    void settle(const PixelOrbit* orbit, BallIteration& cycles, Trials& trials, TierClock& tiers,
                int i, int j, const std::stop_token& stop) {
        const std::optional<Settled> settled = pixelCount(orbit, cycles, trials, i, j, stop);
        const std::int64_t count = settled ? settled->count : 0;
        counts_[static_cast<std::size_t>(i) * size_.height + j] = count;
        trials.aboveNever = settled && count == neverEscaped();
        if (settled && settled->tier)
            tiers.settled(*settled->tier);
        else
            tiers.skipped(); // its try counts where it is settled later
    }

    void addTiers(const Tiers& tiers) {
        const std::lock_guard lock(tiersMutex_);
        for (std::size_t k = 0; k < tiers.size(); ++k) {
            tiers_[k].pixels += tiers[k].pixels;
            tiers_[k].seconds += tiers[k].seconds;
        }
    }

    std::int64_t neverEscaped() const {
        // A point that never escapes counts every step, MaxIter + 1, and none below MaxIter 0.
        return std::max<std::int64_t>(neverEscapedCount(in_.maxIter), 0);
    }

    // Pixel (i, j)'s count: by the component test (Mandelbrot), else by a short ball orbit that
    // may settle on a cycle when the pixel above it in its piece never escaped and the column's
    // trials have not failed, else perturbation, else later (SecondaryReferences: perturbation
    // from a reference nearer, else the proof in ball arithmetic); nothing when stopped. Each is a
    // proof of the exact count, so the order of the pieces changes no count.
    std::optional<Settled> pixelCount(const PixelOrbit* orbit, BallIteration& cycles,
                                      Trials& trials, int i, int j, std::stop_token stop) {
        if (in_.type == kMandelbrot && inKnownComponent(view_, rounded_, i, j, size_))
            return Settled{neverEscaped(), Tier::Interior};
        if (trials.allowed && trials.aboveNever) {
            const BallOutcome outcome =
                cycles.count(columnX(view_, i, size_), rowY(view_, j, size_), stop, kCycleSteps);
            if (outcome.kind == BallOutcome::Kind::Stopped)
                return std::nullopt;
            if (outcome.kind == BallOutcome::Kind::Proven)
                return Settled{outcome.count, Tier::Interior};
            trials.allowed = false;
        }
        const PixelOffset offset{
            columns_[i].value, rows_[j].value, columns_[i].error + rows_[j].error,
            columns_[i].low,   rows_[j].low,   columns_[i].preciseError + rows_[j].preciseError};
        const PixelOrbit::Count settled = orbit->count(offset);
        if (!settled.value)
            return Settled{unsettled(i, j), std::nullopt};
        if (settled.precise)
            ++precisePixels_;
        return Settled{*settled.value, settled.precise ? Tier::DoubleDouble : Tier::Perturbation};
    }

    // A pixel the main reference's bounds left, to SecondaryReferences once the pieces are done;
    // its count until then is no count.
    std::int64_t unsettled(int i, int j) {
        unsettled_[static_cast<std::size_t>(i) * size_.height + j] = true;
        unsettledLeft_[static_cast<std::size_t>(i)].fetch_add(1, std::memory_order_relaxed);
        secondary_.add(i, j);
        return 0;
    }

    void settleLate(int i, int j, std::int64_t count, WorkerPool& workers) {
        counts_[static_cast<std::size_t>(i) * size_.height + j] = count;
        if (previewing_) {
            const std::lock_guard lock(lateMutex_);
            late_.push_back({i, j, count});
        }
        unsettledLeft_[static_cast<std::size_t>(i)].fetch_sub(1, std::memory_order_release);
        workers.notify();
    }

    // The pieces finished since the last look, in the order taken, and the progress they imply;
    // then the pixels settled after them, each as its own square.
    void previewDone(const PreviewSink& preview) {
        if (!preview)
            return;
        // Taken first: one comes only once every piece is done, so those are all shown before it.
        std::vector<LateCount> late;
        {
            const std::lock_guard lock(lateMutex_);
            late.swap(late_);
        }
        const std::size_t taken = std::min<std::size_t>(nextPiece_, plan_.pieces().size());
        for (std::size_t k = firstUnseen_; k < taken; ++k) {
            if (seen_[k] || !pieceDone_[k].load(std::memory_order_acquire))
                continue;
            seen_[k] = true;
            const PassPlan::Piece& piece = plan_.pieces()[k];
            plan_.forEachPixel(piece, [&](int i, int j) {
                const std::size_t index = static_cast<std::size_t>(i) * size_.height + j;
                if (!unsettled_[index])
                    preview(i, j, piece.side, counts_[index]);
            });
            estimate_.finished(k, pieceSeconds_[k]);
        }
        while (firstUnseen_ < taken && seen_[firstUnseen_])
            ++firstUnseen_;
        for (const LateCount& pixel : late)
            preview(pixel.i, pixel.j, 1, pixel.count);
        shownPosition_ =
            std::max(shownPosition_, static_cast<int>(std::floor(estimate_.shareDone() * 100)));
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

    // The approximations' tables, for every |δc| of the picture (Mandelbrot; Julia has none),
    // over a given orbit. The FloatExp one only where pixels start below the doubles.
    std::unique_ptr<BlaTables> approximations(const std::function<void()>& tick,
                                              HelperThreads& helpers) const {
        return approximationTables(
            *reference_, in_,
            offsetBound(columns_.front(), columns_.back(), rows_.front(), rows_.back()),
            stop_.get_token(), tick, &helpers);
    }

    const DeepView& view_;
    const DeepInputs& in_;
    PictureSize size_;
    mpfr_prec_t pixelPrecision_;
    RoundedPixels rounded_;
    bool interiorOnly_; // every pixel in a known component: no orbit, no tables
    std::stop_source stop_;
    std::optional<HelperThreads> helpers_; // for the offsets and the tables, then let go
    PassReference made_;
    const std::shared_ptr<const ReferenceOrbit>& reference_;
    const std::vector<AxisOffset>& columns_;
    const std::vector<AxisOffset>& rows_;
    std::unique_ptr<BlaTables> bla_;
    std::atomic<const BlaTables*> blaTables_{bla_.get()}; // what the workers read of bla_
    std::vector<std::int64_t> counts_;
    PassPlan plan_;
    WorkEstimate estimate_; // the calling thread's
    std::unique_ptr<std::atomic<bool>[]> pieceDone_;
    std::vector<double> pieceSeconds_; // each written before its pieceDone_
    std::vector<bool> seen_;           // the calling thread's
    std::size_t firstUnseen_ = 0;
    int shownPosition_ = 0;
    std::unique_ptr<std::atomic<int>[]> piecesLeft_; // of each column
    std::atomic<std::size_t> nextPiece_{0};
    std::mutex proofsMutex_;
    std::vector<BallProof> ballProofs_; // under proofsMutex_
    std::atomic<std::int64_t> precisePixels_{0};
    std::unique_ptr<std::atomic<int>[]> unsettledLeft_; // of each column, for SecondaryReferences
    std::vector<char> unsettled_; // each written in its piece, before the piece is done
    bool previewing_;
    struct LateCount {
        int i;
        int j;
        std::int64_t count;
    };
    std::mutex lateMutex_;
    std::vector<LateCount> late_; // under lateMutex_: settled since the last preview
    SecondaryReferences secondary_;
    std::mutex tiersMutex_;
    Tiers tiers_{}; // under tiersMutex_
};

} // namespace

std::shared_ptr<const ReferenceOrbit> referenceOrbitFor(const DeepView& view, const DeepInputs& in,
                                                        PictureSize size,
                                                        const std::function<void()>& tick,
                                                        std::int64_t pointLimit) {
    return std::make_shared<const ReferenceOrbit>(view, in, referencePrecision(view, size), tick,
                                                  pointLimit);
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
        pass.handOver(workers, progress, count, options.preview);
        workers.finish();
    }
    DeepStatistics statistics = pass.statistics();
    statistics.referenceSeconds = referenceTime.count();
    return statistics;
}

TColor deepColor(std::int64_t count, std::int64_t maxIter) {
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
