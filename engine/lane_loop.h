#pragma once

// What every lane kernel shares: the block of columns it fills, the queue of pixels it takes,
// and the loop that keeps many orbits going at once. The loop is written once; the group step,
// which tests and steps a group of lanes, is the only part that depends on the instruction set.
#include "engine/escape.h"
#include "engine/vector_unit.h"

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
// The first point saved after the start: the point after this many steps. Most orbits escape
// within a few steps, and earlier saves, each a branch no processor predicts, would serve only
// the rare orbit that is periodic from its first steps, caught a few steps later instead.
inline constexpr std::int64_t kFirstSaveGap = 8;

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

// The lanes among `among` whose value stands in that order to the bound, a register of the unit
// at a time.
template <typename U, Order kOrder>
LaneMask lanesWhere(const std::int64_t* values, std::int64_t bound, LaneMask among) {
    LaneMask result = 0;
    for (int k = 0; k < kGroupLanes; k += U::kWidth)
        result |= U::laneBits(compare<U, kOrder>(loadBits<U>(values + k), splatBits<U>(bound)))
                  << k;
    return result & among;
}

// The loop. Every round, each group of lanes tests the point each lane holds and steps the lanes
// that go on; a lane that is done (escaped, overflowed, at MaxIter, or back at a point it held)
// gets its count and the next pixel. The group step is the only part that depends on the
// instruction set. A Group provides, for groups of kGroupLanes lanes starting at lane `first`:
//   kMandelbrot, kGroups           the type it steps, and how many groups are stepped in turn
//   Unit                           the unit (engine/vector_unit.h) its lanes are compared with
//   State                          its Lanes
//   Group(const EscapeTest&)
//   step(lanes, first, tested, stepping) -> a GroupStep, or more that the group passes on to
//                                  itself: tests the points of the lanes in `tested`, then steps
//                                  the lanes in `stepping` that did not test outside; the point
//                                  of a lane that stops here is left undefined
//   repeats(lanes, first, stepped, among)
//                                  the lanes among these whose new point is the one saved
//   save(lanes, first, stepped, round)
//                                  saves the new points of the lanes due in this round, at least
//                                  of those that go on, and doubles their gap
template <typename Group> class LaneLoop {
  public:
    static constexpr int kLanes = kGroupLanes * Group::kGroups;
    static_assert(kLanes <= 64, "lane masks are 64 bits");
    using Unit = typename Group::Unit;

    LaneLoop(const RenderInputs& in, const ColumnBlock& block, bool detectCycles)
        : in_(in), block_(block), detectCycles_(detectCycles), group_(escapeTest(in)),
          pixels_(in, block), roundsToMaxIter_(std::int64_t{in.maxIter} + 1) {}

    // The counts of the whole block; false when stopped early.
    bool run(std::stop_token stop) {
        // A look at the stop flag every few tens of microseconds: a stopped pass ends at once,
        // and the look costs nothing measurable.
        constexpr int kRoundsBetweenStopChecks = 1024;
        for (int k = 0; k < kLanes; ++k)
            loadLane(k, 0);
        for (std::int64_t round = 0; active_ != 0; ++round) {
            if (round % kRoundsBetweenStopChecks == 0 && stop.stop_requested())
                return false;
            const bool maxIterDue = round >= deadline_;
            if (maxIterDue)
                deadline_ = INT64_MAX; // found again below, group by group
            for (int first = 0; first < kLanes; first += kGroupLanes) {
                if (const auto going = static_cast<LaneMask>(active_ >> first & 0xff); going != 0)
                    stepGroup(first, going, round, maxIterDue);
            }
            if (holes_) [[unlikely]]
                packLanes();
        }
        return true;
    }

  private:
    // One round of a group: test, step, and retire the lanes that are done.
    void stepGroup(int first, LaneMask going, std::int64_t round, bool maxIterDue) {
        // A fresh Julia lane holds its pixel, which no step has reached and no test may see.
        const LaneMask tested =
            Group::kMandelbrot ? going
                               : lanesWhere<Unit, Order::Less>(lanes_.start + first, round, going);
        const LaneMask atMaxIter =
            maxIterDue
                ? lanesWhere<Unit, Order::Less>(lanes_.start + first, round - in_.maxIter, tested)
                : 0;
        const auto stepped = group_.step(lanes_, first, tested, going & ~atMaxIter);
        LaneMask done = stepped.outside | atMaxIter;
        const LaneMask goingOn = going & ~done;
        if (maxIterDue) [[unlikely]] {
            for (LaneMask bits = goingOn; bits != 0; bits &= bits - 1)
                deadline_ = std::min(deadline_, lanes_.start[first + std::countr_zero(bits)] +
                                                    roundsToMaxIter_);
        }
        if (detectCycles_) {
            // A return to a tested point repeats its fate: it stays for good.
            done |= group_.repeats(lanes_, first, stepped, goingOn & tested);
            group_.save(lanes_, first, stepped, round);
        }
        for (LaneMask bits = done; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            retireLane(first + k, countOf(stepped, k, first + k, round));
            loadLane(first + k, round + 1);
        }
    }

    // The count of a lane that is done in this round.
    std::int64_t countOf(const GroupStep& stepped, int bit, int lane, std::int64_t round) const {
        if (stepped.overflowed >> bit & 1)
            return kOverflowCount;
        if (stepped.outside >> bit & 1)
            return round - lanes_.start[lane] - 1; // the step that left does not count
        return std::int64_t{in_.maxIter} + 1;      // stayed, or periodic
    }

    void retireLane(int lane, std::int64_t count) {
        block_.counts[lanes_.pixel[lane]] = static_cast<std::uint32_t>(count);
    }

    // Puts the next pixel that needs steps into the lane from round `round` on, or leaves the lane
    // idle on an orbit at rest at zero. Kept out of line: the round loop is faster small.
    [[gnu::noinline]] void loadLane(int k, std::int64_t round) {
        Orbit start;
        if (!pixels_.next(lanes_.pixel[k], start)) {
            idleLane(k);
            holes_ = true;
            return;
        }
        int taken = 0;
        if constexpr (Group::kMandelbrot) {
            // The first step from 0 lands on c itself, a zero as +0 since that is what
            // (+0) + c gives: the lane starts there, so its first round tests it.
            start.zx = start.cx + 0.0;
            start.zy = start.cy + 0.0;
            taken = 1;
        }
        lanes_.zx[k] = start.zx;
        lanes_.zy[k] = start.zy;
        lanes_.cx[k] = start.cx;
        lanes_.cy[k] = start.cy;
        lanes_.start[k] = round - taken;
        // The round in which a lane first holds the point after maxIter + 1 steps; no lane
        // reaches it before the deadline, so no round before that needs to look.
        deadline_ = std::min(deadline_, lanes_.start[k] + roundsToMaxIter_);
        lanes_.saveRound[k] = lanes_.start[k] + kFirstSaveGap - 1; // the round that steps there
        lanes_.saveGap[k] = kFirstSaveGap;
        lanes_.savedX[k] = std::bit_cast<std::uint64_t>(start.zx);
        lanes_.savedY[k] = std::bit_cast<std::uint64_t>(start.zy);
        active_ |= std::uint64_t{1} << k;
    }

    void idleLane(int k) {
        active_ &= ~(std::uint64_t{1} << k);
        lanes_.zx[k] = lanes_.zy[k] = lanes_.cx[k] = lanes_.cy[k] = 0;
    }

    // Once the pixels run out, orbits end one by one and leave idle lanes among those that go on,
    // and a register with one orbit in it costs a whole step: between rounds, the last orbits move
    // down into the first idle lanes, so the rounds step as few registers as can hold them.
    [[gnu::noinline]] void packLanes() {
        holes_ = false;
        for (;;) {
            const int to = std::countr_one(active_);
            const int from = 63 - std::countl_zero(active_);
            if (active_ == 0 || from < to)
                return;
            lanes_.zx[to] = lanes_.zx[from];
            lanes_.zy[to] = lanes_.zy[from];
            lanes_.cx[to] = lanes_.cx[from];
            lanes_.cy[to] = lanes_.cy[from];
            lanes_.start[to] = lanes_.start[from];
            lanes_.saveRound[to] = lanes_.saveRound[from];
            lanes_.saveGap[to] = lanes_.saveGap[from];
            lanes_.savedX[to] = lanes_.savedX[from];
            lanes_.savedY[to] = lanes_.savedY[from];
            lanes_.pixel[to] = lanes_.pixel[from];
            active_ |= std::uint64_t{1} << to;
            idleLane(from);
        }
    }

    const RenderInputs& in_;
    const ColumnBlock& block_;
    bool detectCycles_;
    bool holes_ = false; // lanes left idle since the last packing
    Group group_;
    typename Group::State lanes_{};
    std::uint64_t active_ = 0; // one bit a lane
    PixelQueue pixels_;
    std::int64_t roundsToMaxIter_;
    std::int64_t deadline_ = 0;
};

template <typename Group>
bool countColumns(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                  std::stop_token stop) {
    return LaneLoop<Group>(in, block, detectCycles).run(stop);
}

} // namespace fractal
