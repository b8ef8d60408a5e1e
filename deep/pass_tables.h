#pragma once

#include "deep/bla_table.h"
#include "deep/deep_inputs.h"
#include "deep/float_exp.h"
#include "deep/reference_orbit.h"
#include "engine/helper_threads.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace fractal {

// The approximations' tables of a reference for pixels within offsetBound (|x| + |y|) of its
// start: the FloatExp one only where they start below the doubles. Julia has no δc: its tables
// take 0. The pass's stop ends a table built meanwhile (TableStopped). Helpers, if any, share
// the long levels.
std::unique_ptr<BlaTables> approximationTables(const ReferenceOrbit& reference,
                                               const DeepInputs& in, FloatExp offsetBound,
                                               std::stop_token stop,
                                               const std::function<void()>& tick = {},
                                               HelperThreads* helpers = nullptr);

// The same tables made while their orbit is computed: empty, then extended over the points the
// orbit settles (ReferenceOrbit::SettledPoints), then finished once it is whole.
std::unique_ptr<BlaTables> emptyTables(const DeepInputs& in, FloatExp offsetBound,
                                       std::stop_token stop);
void extendTables(BlaTables& tables, const ReferenceOrbit& reference, std::size_t settledPoints);
void finishTables(BlaTables& tables, const ReferenceOrbit& reference,
                  const std::function<void()>& tick = {}, HelperThreads* helpers = nullptr);

// The tables of skips made on a helper while the orbit is computed, over the points it settles:
// most of their nodes are made by the time it ends, the same nodes as after it.
class TablesBeside {
  public:
    explicit TablesBeside(std::unique_ptr<BlaTables> tables);

    // On the orbit's thread (its SettledPoints); 0 when it fails, which returns once follow reads
    // no more of it.
    void settled(const ReferenceOrbit& orbit, std::size_t points);
    // Once the orbit is made, or has failed.
    void ended();
    // A helper's part: each time more points are settled, the nodes over them, until the end.
    void follow();
    // After the orbit and follow: the rest, with the helpers.
    std::unique_ptr<BlaTables> finished(const ReferenceOrbit& orbit,
                                        const std::function<void()>& tick, HelperThreads& helpers);

  private:
    void doneReading();

    std::unique_ptr<BlaTables> tables_; // follow's until the orbit ends
    std::mutex mutex_;
    std::condition_variable changed_;
    const ReferenceOrbit* orbit_ = nullptr; // under mutex_, with the rest
    std::size_t settled_ = 0;
    bool ended_ = false;
    bool reading_ = false; // follow is reading the orbit's points
};

} // namespace fractal
