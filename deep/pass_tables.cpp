/*
 * Builds the skip tables of a reference orbit, in one go or on a helper while the orbit is still
 * being computed. In the second case the orbit's thread publishes how many points are settled,
 * follow extends the tables over them, and finished completes them. The mutex guards the orbit
 * pointer, the count and the two flags, not the tables: those are follow's until it returns, and
 * only then may finished run.
 */
#include "deep/pass_tables.h"

#include "deep/upper_bound.h"

#include <optional>
#include <utility>

namespace fractal {

std::unique_ptr<BlaTables> emptyTables(const DeepInputs& in, FloatExp offsetBound,
                                       std::stop_token stop) {
    const FloatExp bound = in.type == kMandelbrot ? offsetBound : FloatExp();
    auto tables = std::make_unique<BlaTables>(
        BlaTables{BlaTableIn<double>(in, valueUp(bound.toDouble() + kDoubleFlush)), std::nullopt});
    // Tests offsetBound, not bound: Julia's bound is 0 here, yet its pixels' offsets still decide
    // whether this table is made.
    if (!offsetBound.isAbove(-400))
        tables->tiny.emplace(in, bound);
    tables->stop = std::move(stop);
    tables->inputs = in;
    return tables;
}

void extendTables(BlaTables& tables, const ReferenceOrbit& reference, std::size_t settledPoints) {
    tables.near.extend(reference, settledPoints);
    if (tables.tiny)
        tables.tiny->extend(reference, settledPoints);
}

void finishTables(BlaTables& tables, const ReferenceOrbit& reference,
                  const std::function<void()>& tick, HelperThreads* helpers) {
    tables.near.finish(reference, tick, helpers);
    if (tables.tiny)
        tables.tiny->finish(reference, tick, helpers);
}

std::unique_ptr<BlaTables> approximationTables(const ReferenceOrbit& reference,
                                               const DeepInputs& in, FloatExp offsetBound,
                                               std::stop_token stop,
                                               const std::function<void()>& tick,
                                               HelperThreads* helpers) {
    std::unique_ptr<BlaTables> tables = emptyTables(in, offsetBound, std::move(stop));
    finishTables(*tables, reference, tick, helpers);
    return tables;
}

TablesBeside::TablesBeside(std::unique_ptr<BlaTables> tables) : tables_(std::move(tables)) {}

void TablesBeside::settled(const ReferenceOrbit& orbit, std::size_t points) {
    std::unique_lock lock(mutex_);
    if (points == 0) {
        ended_ = true;
        changed_.notify_all();
        // Waiting releases the mutex, so that doneReading can take it and clear the flag.
        changed_.wait(lock, [&] { return !reading_; });
        return;
    }
    orbit_ = &orbit;
    settled_ = points;
    changed_.notify_all();
}

void TablesBeside::ended() {
    const std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

void TablesBeside::follow() {
    std::size_t done = 0;
    for (;;) {
        const ReferenceOrbit* orbit = nullptr;
        std::size_t points = 0;
        {
            std::unique_lock lock(mutex_);
            // Counts may be passed over: if 1000 and then 3000 points settle during one extension,
            // the next goes straight to 3000.
            changed_.wait(lock, [&] { return ended_ || settled_ > done; });
            if (ended_)
                return;
            orbit = orbit_;
            points = settled_;
            // Set under the same lock as the check of ended_, so that settled(0) either finds it
            // true and waits, or stops follow before it reads.
            reading_ = true;
        }
        try {
            extendTables(*tables_, *orbit, points);
        } catch (...) {
            // Without this a throw would leave reading_ true and settled(0) waiting for ever.
            doneReading();
            throw;
        }
        doneReading();
        done = points;
    }
}

std::unique_ptr<BlaTables> TablesBeside::finished(const ReferenceOrbit& orbit,
                                                  const std::function<void()>& tick,
                                                  HelperThreads& helpers) {
    finishTables(*tables_, orbit, tick, &helpers);
    // Leaves tables_ empty, so finished can run only once.
    return std::move(tables_);
}

void TablesBeside::doneReading() {
    const std::lock_guard lock(mutex_);
    reading_ = false;
    changed_.notify_all();
}

} // namespace fractal
