#pragma once

// What every lane kernel shares: the block of columns it fills, the queue of pixels it takes,
// and the loop that keeps many orbits going at once. The loop is written once; the group step,
// which tests and steps a group of lanes, is the only part that depends on the instruction set.
#include "engine/escape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stop_token>

namespace fractal {

// A pixel whose arithmetic overflowed; real counts never exceed 2^31.
inline constexpr std::uint32_t kOverflowCount = 0xffffffffu;

// A run of whole columns of the picture and the escape counts they get, column by column.
// A coordinate that overflowed when computed is NaN; its pixels count kOverflowCount.
struct ColumnBlock {
    const double* xs; // the real part of each column
    int columns;
    const double* ys; // the imaginary part of each row
    int height;
    std::uint32_t* counts; // columns * height of them

    int pixels() const { return columns * height; }
    double x(int pixel) const { return xs[pixel / height]; }
    double y(int pixel) const { return ys[pixel % height]; }
};

// The escape counts of a block: exactly the counts of escapeCount, computed faster. Returns
// false when stopped early.
using LaneKernel = bool (*)(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                            std::stop_token stop);

// Hands out a block's pixels in pass order. Those that take no step (an overflowed coordinate,
// a negative MaxIter) get their count on the way; the others come with their starting orbit.
class PixelQueue {
  public:
    PixelQueue(const RenderInputs& in, const ColumnBlock& block) : in_(in), block_(block) {}

    // The next pixel that needs steps; false when the block is used up.
    bool next(int& pixel, Orbit& start) {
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

  private:
    const RenderInputs& in_;
    const ColumnBlock& block_;
    int next_ = 0;
};

// Brent's doubling gap between saved points finds a cycle within twice the steps it takes to
// enter and go round it once; capped, an orbit that settles late (interior orbits of a real
// Julia origin come to rest only after some 2400 steps, on the smallest subnormal) is caught
// within this many steps of it, and only cycles longer than this go unseen.
inline constexpr std::int64_t kLongestSaveGap = 256;

// Bit k stands for lane k of a group of eight.
using LaneMask = unsigned;
inline constexpr int kGroupLanes = 8;

// The lanes' state, one array per field. A lane whose orbit counts from round `start` holds in
// round r the point after r - start steps.
template <int kLanes> struct alignas(64) Lanes {
    double zx[kLanes];
    double zy[kLanes];
    double cx[kLanes];
    double cy[kLanes];
    std::int64_t start[kLanes];
    std::int64_t saveRound[kLanes]; // Brent: the point is saved after 1, 2, 4, ... steps
    std::int64_t saveGap[kLanes];
    std::uint64_t savedX[kLanes]; // as bits: equal bits, equal futures
    std::uint64_t savedY[kLanes];
    int pixel[kLanes];
};

// What a group step did: the lanes whose point tested outside, those of them whose point is
// infinite (the step before overflowed), and the lanes the scalar x87 arithmetic decided (all of
// them, where there is nothing else).
struct GroupStep {
    LaneMask outside;
    LaneMask overflowed;
    LaneMask scalar;
};

// The loop. Every round, each group of lanes tests the point each lane holds and steps the lanes
// that go on; a lane that is done (escaped, overflowed, at MaxIter, or back at a point it held)
// gets its count and the next pixel. The group step is the only part that depends on the
// instruction set. A Group provides, for groups of kGroupLanes lanes starting at lane `first`:
//   kMandelbrot, kGroups           the type it steps, and how many groups are stepped in turn
//   State                          its Lanes
//   Group(const EscapeTest&)
//   step(lanes, first, tested, stepping) -> GroupStep
//                                  tests the points of the lanes in `tested`, then steps the
//                                  lanes in `stepping` that did not test outside; the point of a
//                                  lane that stops here is left undefined
//   below(values, bound, among)    the lanes among these whose value is below the bound
//   equal(values, to, among)       ... equal to it
//   repeats(lanes, first, stepped, among)
//                                  the lanes among these whose new point is the one saved
//   save(lanes, first, stepped, where)
//                                  saves those lanes' new points and doubles their gap
// where `stepped` is what step returned: a GroupStep, or more that the group passes on to itself.
template <typename Group>
bool countColumns(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                  std::stop_token stop) {
    constexpr int kLanes = kGroupLanes * Group::kGroups;
    static_assert(kLanes <= 64, "lane masks are 64 bits");
    // A look at the stop flag every few tens of microseconds: a stopped pass ends at once,
    // and the look costs nothing measurable.
    constexpr int kRoundsBetweenStopChecks = 1024;
    const EscapeTest test = escapeTest(in);
    Group group(test);
    typename Group::State lanes{};
    std::uint64_t active = 0; // one bit a lane
    PixelQueue pixels(in, block);
    // The round in which a lane first holds the point after maxIter + 1 steps; no lane reaches
    // it before `deadline`, so no round before that needs to look.
    const std::int64_t roundsToMaxIter = std::int64_t{in.maxIter} + 1;
    std::int64_t deadline = 0;

    // Puts the next pixel that needs steps into lane k from round `round` on, or leaves the lane
    // idle on an orbit at rest at zero. Kept out of line: the round loop is faster small.
    const auto load = [&](int k, std::int64_t round) __attribute__((noinline)) {
        Orbit start;
        if (pixels.next(lanes.pixel[k], start)) {
            int taken = 0;
            if constexpr (Group::kMandelbrot) {
                // The first step from 0 lands on c itself, a zero as +0 since that is what
                // (+0) + c gives: the lane starts there, so its first round tests it.
                start.zx = start.cx + 0.0;
                start.zy = start.cy + 0.0;
                taken = 1;
            }
            lanes.zx[k] = start.zx;
            lanes.zy[k] = start.zy;
            lanes.cx[k] = start.cx;
            lanes.cy[k] = start.cy;
            lanes.start[k] = round - taken;
            deadline = std::min(deadline, lanes.start[k] + roundsToMaxIter);
            lanes.saveRound[k] = round; // saved after `taken` steps, next after twice as many
            lanes.saveGap[k] = taken + 1;
            lanes.savedX[k] = std::bit_cast<std::uint64_t>(start.zx);
            lanes.savedY[k] = std::bit_cast<std::uint64_t>(start.zy);
            active |= std::uint64_t{1} << k;
        } else {
            active &= ~(std::uint64_t{1} << k);
            lanes.zx[k] = lanes.zy[k] = lanes.cx[k] = lanes.cy[k] = 0;
        }
    };
    for (int k = 0; k < kLanes; ++k)
        load(k, 0);

    for (std::int64_t round = 0; active != 0; ++round) {
        if (round % kRoundsBetweenStopChecks == 0 && stop.stop_requested())
            return false;
        const bool maxIterDue = round >= deadline;
        if (maxIterDue)
            deadline = INT64_MAX; // found again below, group by group
        for (int first = 0; first < kLanes; first += kGroupLanes) {
            const auto going = static_cast<LaneMask>(active >> first & 0xff);
            if (going == 0)
                continue;
            // A fresh Julia lane holds its pixel, which no step has reached and no test may see.
            const LaneMask tested =
                Group::kMandelbrot ? going : group.below(lanes.start + first, round, going);
            const LaneMask atMaxIter =
                maxIterDue ? group.below(lanes.start + first, round - in.maxIter, tested) : 0;
            const auto stepped = group.step(lanes, first, tested, going & ~atMaxIter);
            LaneMask done = stepped.outside | atMaxIter;
            const LaneMask goingOn = going & ~done;
            if (maxIterDue) [[unlikely]] {
                for (LaneMask bits = goingOn; bits != 0; bits &= bits - 1)
                    deadline = std::min(deadline, lanes.start[first + std::countr_zero(bits)] +
                                                      roundsToMaxIter);
            }
            if (detectCycles) {
                // A return to a tested point repeats its fate: it stays for good.
                done |= group.repeats(lanes, first, stepped, goingOn & tested);
                const LaneMask save = group.equal(lanes.saveRound + first, round, goingOn);
                group.save(lanes, first, stepped, save);
            }

            for (LaneMask bits = done; bits != 0; bits &= bits - 1) {
                const int k = first + std::countr_zero(bits);
                std::int64_t count = std::int64_t{in.maxIter} + 1; // stayed, or periodic
                if (stepped.overflowed >> (k - first) & 1)
                    count = kOverflowCount;
                else if (stepped.outside >> (k - first) & 1)
                    count = round - lanes.start[k] - 1; // the step that left does not count
                block.counts[lanes.pixel[k]] = static_cast<std::uint32_t>(count);
                load(k, round + 1);
            }
        }
    }
    return true;
}

} // namespace fractal
