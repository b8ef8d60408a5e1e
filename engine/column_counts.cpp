/*
 * Steps up to eight orbits in rotation, one step each per round. A queue settles the pixels that
 * need no step and hands out the rest; a lane keeps its pixel until escape, overflow, the
 * iteration limit or a repeated state gives a count, then writes it and reloads. Once the queue is
 * empty, finished lanes are dropped until none is active.
 */
#include "engine/column_counts.h"

#include <bit>
#include <cmath>

namespace fractal {

namespace {

constexpr int kLanes = 8;
constexpr int kRoundsBetweenStopChecks = 4096;

struct Lane {
    Orbit z;
    std::uint64_t savedX; // Brent's saved state, as bits: equal bits, equal futures
    std::uint64_t savedY;
    std::int64_t steps;
    std::int64_t nextSave; // 1, 2, 4, ...: the steps at which the state is saved
    int pixel;
};

} // namespace

bool PixelQueue::next(int& pixel, Orbit& start) {
    while (next_ < block_.pixels()) {
        pixel = next_++;
        const double x = block_.x(pixel), y = block_.y(pixel);
        if (std::isnan(x) || std::isnan(y)) {
            block_.counts[pixel] = kOverflowCount;
        } else if (in_.maxIter < 0) {
            block_.counts[pixel] = 0;
        } else {
            start = startOrbit(in_, x, y);
            return true;
        }
    }
    return false;
}

bool columnCounts(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                  std::stop_token stop) {
    const EscapeTest test = escapeTest(in);
    const std::int64_t maxIter = in.maxIter;
    PixelQueue pixels(in, block);

    // Loads the next pixel that needs steps into the lane; false when the block is used up.
    const auto load = [&](Lane& lane) {
        if (!pixels.next(lane.pixel, lane.z))
            return false;
        lane.savedX = std::bit_cast<std::uint64_t>(lane.z.zx);
        lane.savedY = std::bit_cast<std::uint64_t>(lane.z.zy);
        lane.steps = 0;
        lane.nextSave = 1;
        return true;
    };

    Lane lanes[kLanes];
    int active = 0;
    while (active < kLanes && load(lanes[active]))
        ++active;

    for (int round = 0; active > 0; ++round) {
        // Round 0 checks too; a stop leaves the block partly filled.
        if (round % kRoundsBetweenStopChecks == 0 && stop.stop_requested())
            return false;
        for (int k = 0; k < active; ++k) {
            Lane& lane = lanes[k];
            const Step result = step(lane.z, test);
            std::int64_t count = -1; // still running
            if (result == Step::Escapes) {
                // Read before the increment below, so an orbit that escapes on its first step
                // counts 0.
                count = lane.steps;
            } else if (result == Step::Overflows) {
                count = kOverflowCount;
            } else if (++lane.steps > maxIter) {
                count = lane.steps;
            } else if (detectCycles) {
                const auto x = std::bit_cast<std::uint64_t>(lane.z.zx);
                const auto y = std::bit_cast<std::uint64_t>(lane.z.zy);
                if (x == lane.savedX && y == lane.savedY) {
                    // What stepping on to the limit would give: 31 for maxIter 30.
                    count = maxIter + 1;
                } else if (lane.steps == lane.nextSave) {
                    lane.savedX = x;
                    lane.savedY = y;
                    // The doubling gap outgrows a cycle's period: a period-3 state saved at step 4
                    // is met again at step 7, before the save at 8.
                    lane.nextSave *= 2;
                }
            }
            if (count < 0)
                continue;
            block.counts[lane.pixel] = static_cast<std::uint32_t>(count);
            if (!load(lane)) {
                lane = lanes[--active]; // the last lane takes this one's place
                // The moved lane has not stepped this round, so index k is visited again; if the
                // last lane finished, the shrunken active ends the loop.
                --k;
            }
        }
    }
    return true;
}

} // namespace fractal
