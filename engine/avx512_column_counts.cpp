#include "engine/avx512_column_counts.h"

#include "engine/avx512_arithmetic.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace fractal {

using namespace avx512;

namespace {

// Groups of eight lanes stepped in turn: one group's step is a long chain of dependent
// operations, so the processor works on the next group while it waits.
constexpr int kGroups = 4;
constexpr int kLanes = 8 * kGroups;
static_assert(kLanes <= 64, "lane masks are 64 bits");

// A lane whose orbit counts from round `start` holds in round r the point after r - start steps.
// Each round first tests that point, then steps it: the test around the origin reuses the
// squares the step needs.
struct alignas(64) LaneState {
    double zx[kLanes];
    double zy[kLanes];
    double cx[kLanes];
    double cy[kLanes];
    double slackOfX[kLanes];
    double slackOfY[kLanes];
    std::int64_t start[kLanes];
    std::int64_t saveRound[kLanes]; // Brent: the point is saved after 1, 2, 4, ... steps
    std::int64_t saveGap[kLanes];
    std::uint64_t savedX[kLanes]; // as bits: equal bits, equal futures
    std::uint64_t savedY[kLanes];
    int pixel[kLanes];
};

// Mandelbrot orbits start at 0 and are tested around the origin.
template <bool kMandelbrot>
__attribute__((target("avx512f"))) bool countColumns(const RenderInputs& in,
                                                     const ColumnBlock& block, bool detectCycles,
                                                     std::stop_token stop) {
    constexpr int kRoundsBetweenStopChecks = 1024;
    const EscapeTest test = escapeTest(in);
    const Bounds bounds = boundsOf(test);
    const __m512d ox = splat(test.ox), oy = splat(test.oy);

    LaneState lanes{};
    std::uint64_t active = 0; // one bit a lane
    PixelQueue pixels(in, block);
    // No lane reaches MaxIter before this round, so no round before it needs to look.
    const std::int64_t roundsToMaxIter = std::int64_t{in.maxIter} + 1;
    std::int64_t deadline = 0;

    // Puts the next pixel that needs steps into lane k from round `round` on, or leaves the lane
    // idle on an orbit at rest at zero.
    const auto load = [&](int k, std::int64_t round) {
        Orbit start;
        if (pixels.next(lanes.pixel[k], start)) {
            int taken = 0;
            if constexpr (kMandelbrot) {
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
            lanes.slackOfX[k] = slackOf(start.cx);
            lanes.slackOfY[k] = slackOf(start.cy);
            lanes.start[k] = round - taken;
            deadline = std::min(deadline, lanes.start[k] + roundsToMaxIter);
            lanes.saveRound[k] = round; // saved after `taken` steps, next after twice as many
            lanes.saveGap[k] = taken + 1;
            lanes.savedX[k] = std::bit_cast<std::uint64_t>(start.zx);
            lanes.savedY[k] = std::bit_cast<std::uint64_t>(start.zy);
            active |= std::uint64_t{1} << k;
            return;
        }
        active &= ~(std::uint64_t{1} << k);
        lanes.zx[k] = lanes.zy[k] = lanes.cx[k] = lanes.cy[k] = 0;
    };
    for (int k = 0; k < kLanes; ++k)
        load(k, 0);

    for (std::int64_t round = 0; active != 0; ++round) {
        if (round % kRoundsBetweenStopChecks == 0 && stop.stop_requested())
            return false;
        const __m512i thisRound = _mm512_set1_epi64(round);
        const bool maxIterDue = round >= deadline;
        if (maxIterDue)
            deadline = INT64_MAX; // found again below, group by group
        const __m512i lastStart = _mm512_set1_epi64(round - in.maxIter); // before it: done
        for (int g = 0; g < kGroups; ++g) {
            const int first = 8 * g;
            const auto groupActive = static_cast<__mmask8>(active >> first);
            if (groupActive == 0)
                continue;
            const __m512d zx = _mm512_load_pd(lanes.zx + first);
            const __m512d zy = _mm512_load_pd(lanes.zy + first);
            const Pair xx = twoProduct(zx, zx);
            const Pair yy = twoProduct(zy, zy);

            // The point from the last round's step. A Mandelbrot lane starts on its first step;
            // a fresh Julia lane holds its pixel, which no step has reached.
            const __m512i start = _mm512_load_si512(lanes.start + first);
            const __mmask8 stepped =
                kMandelbrot ? groupActive
                            : _mm512_mask_cmplt_epi64_mask(groupActive, start, thisRound);
            const __m512d d = distance<kMandelbrot>(zx, zy, xx, yy, ox, oy);
            const __mmask8 nearOrOutside = notPlainlyInside(d, bounds, stepped);
            NewPoint next =
                newPoint(zx, zy, _mm512_load_pd(lanes.cx + first), _mm512_load_pd(lanes.cy + first),
                         _mm512_load_pd(lanes.slackOfX + first),
                         _mm512_load_pd(lanes.slackOfY + first), xx, yy, groupActive);
            PointTest tested{0, 0};
            if (nearOrOutside != 0) [[unlikely]] {
                tested = testPoint(d, bounds, nearOrOutside);
                for (unsigned bits = tested.unsure; bits != 0; bits &= bits - 1) {
                    const int k = std::countr_zero(bits); // near the bound: the x87 test decides
                    if (outside(lanes.zx[first + k], lanes.zy[first + k], test))
                        tested.outside |= static_cast<__mmask8>(1u << k);
                }
            }
            __mmask8 done = tested.outside;
            if (maxIterDue) [[unlikely]] {
                done |= _mm512_mask_cmplt_epi64_mask(stepped & ~tested.outside, start, lastStart);
                // The lanes loaded in place of the others bring their own deadlines.
                const auto going = static_cast<unsigned>(groupActive & ~done);
                for (unsigned bits = going; bits != 0; bits &= bits - 1)
                    deadline = std::min(deadline, lanes.start[first + std::countr_zero(bits)] +
                                                      roundsToMaxIter);
            }

            // The scalar step takes what neither tier could, in place of the old point.
            const auto leftOver = static_cast<__mmask8>(next.unsure & ~done);
            __mmask8 overflowed = 0;
            if (leftOver == 0) [[likely]] {
                _mm512_store_pd(lanes.zx + first, next.zx);
                _mm512_store_pd(lanes.zy + first, next.zy);
            } else {
                const auto sure = static_cast<__mmask8>(~leftOver);
                _mm512_mask_store_pd(lanes.zx + first, sure, next.zx);
                _mm512_mask_store_pd(lanes.zy + first, sure, next.zy);
                for (unsigned bits = leftOver; bits != 0; bits &= bits - 1) {
                    const int k = std::countr_zero(bits);
                    const int lane = first + k;
                    Orbit z{lanes.zx[lane], lanes.zy[lane], lanes.cx[lane], lanes.cy[lane]};
                    if (step(z, test) == Step::Overflows)
                        overflowed |= static_cast<__mmask8>(1u << k);
                    lanes.zx[lane] = z.zx;
                    lanes.zy[lane] = z.zy;
                }
                next.zx = _mm512_load_pd(lanes.zx + first);
                next.zy = _mm512_load_pd(lanes.zy + first);
                done |= overflowed;
            }

            if (detectCycles) {
                const auto going = static_cast<__mmask8>(groupActive & ~done);
                const __m512i bitsX = bitsOf(next.zx), bitsY = bitsOf(next.zy);
                // A return to a tested point repeats its fate; a Julia lane's first point is
                // never tested, so its first step is not compared with it.
                const __mmask8 repeated =
                    _mm512_mask_cmpeq_epi64_mask(going & stepped, bitsX,
                                                 _mm512_load_si512(lanes.savedX + first)) &
                    _mm512_cmpeq_epi64_mask(bitsY, _mm512_load_si512(lanes.savedY + first));
                const __m512i saveRound = _mm512_load_si512(lanes.saveRound + first);
                const __mmask8 save = _mm512_mask_cmpeq_epi64_mask(going, saveRound, thisRound);
                const __m512i gap = _mm512_load_si512(lanes.saveGap + first);
                _mm512_mask_store_epi64(lanes.savedX + first, save, bitsX);
                _mm512_mask_store_epi64(lanes.savedY + first, save, bitsY);
                _mm512_mask_store_epi64(lanes.saveRound + first, save,
                                        _mm512_add_epi64(saveRound, gap));
                _mm512_mask_store_epi64(lanes.saveGap + first, save, _mm512_add_epi64(gap, gap));
                done |= repeated; // periodic: it stays for good
            }

            for (unsigned bits = done; bits != 0; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                const int lane = first + k;
                std::int64_t count = std::int64_t{in.maxIter} + 1; // stayed, or periodic
                if (overflowed >> k & 1)
                    count = kOverflowCount;
                else if (tested.outside >> k & 1)
                    count = round - lanes.start[lane] - 1; // the escaping step does not count
                block.counts[lanes.pixel[lane]] = static_cast<std::uint32_t>(count);
                load(lane, round + 1);
            }
        }
    }
    return true;
}

} // namespace

bool columnCountsAvx512(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop) {
    return in.type == kMandelbrot ? countColumns<true>(in, block, detectCycles, stop)
                                  : countColumns<false>(in, block, detectCycles, stop);
}

} // namespace fractal
