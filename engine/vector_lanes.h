#pragma once

// The group step of the vector lanes, written once for every unit of engine/vector_unit.h: a
// group of eight lanes is kGroupLanes / kWidth registers of the unit, each tested and stepped by
// the step in double arithmetic (engine/double_step.h) and the axis step (engine/axis_step.h);
// the lanes those cannot vouch for take the x87 step, one at a time. A unit's file compiles the
// loop with this group for its instruction set (see onAvx2 in engine/avx2_unit.h).
#include "engine/axis_step.h"
#include "engine/double_step.h"
#include "engine/lane_loop.h"

#include <bit>
#include <cmath>
#include <stop_token>

namespace fractal {

// The lanes of every vector kernel: four groups of eight. One group's step is a long chain of
// dependent operations, so the processor works on the next group while it waits.
inline constexpr int kVectorGroups = 4;
using VectorLanes = Lanes<kVectorGroups * kGroupLanes>;

template <typename U, bool kIsMandelbrot> class VectorGroup {
  public:
    static constexpr bool kMandelbrot = kIsMandelbrot;
    static constexpr int kGroups = kVectorGroups;
    using Unit = U;
    using State = VectorLanes;

    explicit VectorGroup(const EscapeTest& test)
        : test_(test), axisOrbits_(orbitsNearAxis(kMandelbrot, test)) {}

    static constexpr int kRegisters = kGroupLanes / U::kWidth;

    // A group step's outcome, with the new points still in registers for the cycle check.
    struct Stepped : GroupStep {
        Real<U> zx[kRegisters];
        Real<U> zy[kRegisters];
    };

    Stepped step(State& lanes, int first, LaneMask tested, LaneMask stepping) const {
        constexpr LaneMask kRegisterLanes = (1u << U::kWidth) - 1;
        Stepped result;
        result.outside = result.overflowed = result.scalar = 0;
        // Unrolled: no loop to keep, and the registers' independent steps interleave.
#pragma GCC unroll 8
        for (int r = 0; r < kRegisters; ++r) {
            const int k = r * U::kWidth;
            // Packed lanes (engine/lane_loop.h) leave the last registers empty.
            if (((tested | stepping) >> k & kRegisterLanes) == 0) {
                result.zx[r] = result.zy[r] = R{};
                continue;
            }
            const GroupStep part =
                stepRegister(lanes, first + k, tested >> k & kRegisterLanes,
                             stepping >> k & kRegisterLanes, result.zx[r], result.zy[r]);
            result.outside |= part.outside << k;
            result.overflowed |= part.overflowed << k;
            result.scalar |= part.scalar << k;
        }
        return result;
    }

    LaneMask repeats(const State& lanes, int first, const Stepped& stepped, LaneMask among) const {
        LaneMask result = 0;
#pragma GCC unroll 8
        for (int r = 0; r < kRegisters; ++r) {
            const int lane = first + r * U::kWidth;
            const M same = compare<U, Order::Equal>(bitsOf<U>(stepped.zx[r]),
                                                    loadBits<U>(lanes.savedX + lane)) &
                           compare<U, Order::Equal>(bitsOf<U>(stepped.zy[r]),
                                                    loadBits<U>(lanes.savedY + lane));
            result |= U::laneBits(same) << (r * U::kWidth);
        }
        return result & among;
    }

    // The lanes whose save is due, a register at a time: one branch, on whether any is, and none
    // on which, since saves come too irregularly to predict. A lane that stops in this round is
    // saved for nothing, which costs nothing more.
    void save(State& lanes, int first, const Stepped& stepped, std::int64_t round) const {
        using B = Bits<U>;
#pragma GCC unroll 8
        for (int r = 0; r < kRegisters; ++r) {
            const int lane = first + r * U::kWidth;
            const B saveRound = loadBits<U>(lanes.saveRound + lane);
            const M due = compare<U, Order::Equal>(saveRound, splatBits<U>(round));
            if (!any<U>(due))
                continue;
            const B gap = loadBits<U>(lanes.saveGap + lane);
            const B doubled = gap + gap;
            const B capped =
                choose(compare<U, Order::Greater>(doubled, splatBits<U>(kLongestSaveGap)),
                       splatBits<U>(kLongestSaveGap), doubled);
            storeBits<U>(lanes.savedX + lane,
                         choose(due, bitsOf<U>(stepped.zx[r]), loadBits<U>(lanes.savedX + lane)));
            storeBits<U>(lanes.savedY + lane,
                         choose(due, bitsOf<U>(stepped.zy[r]), loadBits<U>(lanes.savedY + lane)));
            storeBits<U>(lanes.saveRound + lane, choose(due, saveRound + gap, saveRound));
            storeBits<U>(lanes.saveGap + lane, choose(due, capped, gap));
        }
    }

  private:
    using R = Real<U>;
    using M = Mask<U>;

    static Bits<U> choose(M where, Bits<U> then, Bits<U> otherwise) {
        return bitsOf<U>(U::select(where, fromBits<U>(then), fromBits<U>(otherwise)));
    }

    // The lanes from `lane` on that one register holds; bit k of the masks is lane + k. The new
    // point goes to memory and to newX and newY.
    GroupStep stepRegister(State& lanes, int lane, LaneMask tested, LaneMask stepping, R& newX,
                           R& newY) const {
        const R zx = load<U>(lanes.zx + lane);
        const R storedY = load<U>(lanes.zy + lane);
        const R cy = load<U>(lanes.cy + lane);
        // The axis step's lanes step as if zy were 0, which it is to every rounding but that of
        // zy'.
        M onAxis{};
        bool anyOnAxis = false;
        R zy = storedY;
        if (!kMandelbrot && axisOrbits_) {
            if (const M near = nearAxis<U>(storedY, kAxisBelow); any<U>(near)) [[unlikely]] {
                onAxis = axisLanes<U>(near, zx, cy);
                anyOnAxis = any<U>(onAxis);
                zy = U::select(onAxis, R{}, storedY);
            }
        }
        const Pair<U> xx = twoProduct<U>(zx, zx);
        const Pair<U> yy = twoProduct<U>(zy, zy);
        const SureBounds<U> bounds{splat<U>(test_.surelyInside), splat<U>(test_.surelyOutside)};
        // Around the origin (Mandelbrot's test) the distance is the sum of the step's squares.
        const R distance = kMandelbrot
                               ? xx.hi + yy.hi
                               : squaredDistance<U>(zx, zy, splat<U>(test_.ox), splat<U>(test_.oy));
        const LaneMask nearOrOutside = ~U::laneBits(plainlyInside<U>(distance, bounds)) & tested;
        NewPoint<U> next = newPoint<U>(zx, zy, load<U>(lanes.cx + lane), cy, xx, yy);
        if (anyOnAxis) [[unlikely]] {
            M axisUnsure{};
            next.zy = U::select(onAxis, axisY<U>(zx, storedY, axisUnsure), next.zy);
            next.unsure |= onAxis & axisUnsure;
        }
        const PointTest point =
            nearOrOutside != 0 ? testPoints(lanes, lane, zx, zy, distance, bounds, nearOrOutside)
                               : PointTest{0, 0, 0};
        // Lanes that stop keep nothing.
        const LaneMask steppedByX87 = U::laneBits(next.unsure) & stepping & ~point.outside;
        if (steppedByX87 != 0) [[unlikely]]
            next = stepByX87(lanes, lane, steppedByX87, next);
        store<U>(lanes.zx + lane, next.zx);
        store<U>(lanes.zy + lane, next.zy);
        newX = next.zx;
        newY = next.zy;
        return {point.outside, point.overflowed, point.testedByX87 | steppedByX87};
    }

    struct PointTest {
        LaneMask outside;
        LaneMask overflowed;
        LaneMask testedByX87;
    };

    // The escape test of the lanes that are not plainly inside: plainly outside, or near the
    // bound, where the x87 test decides.
    PointTest testPoints(const State& lanes, int lane, R zx, R zy, R distance,
                         const SureBounds<U>& bounds, LaneMask nearOrOutside) const {
        const M infinite = compare<U, Order::Equal>(magnitude<U>(zx), splat<U>(INFINITY)) |
                           compare<U, Order::Equal>(magnitude<U>(zy), splat<U>(INFINITY));
        LaneMask outside = U::laneBits(plainlyOutside<U>(distance, bounds)) & nearOrOutside;
        const LaneMask testedByX87 = nearOrOutside & ~outside;
        for (LaneMask bits = testedByX87; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            if (fractal::outside(lanes.zx[lane + k], lanes.zy[lane + k], test_))
                outside |= 1u << k;
        }
        return {outside, U::laneBits(infinite) & outside, testedByX87};
    }

    // The exact step of the lanes the double arithmetic could not vouch for, each result put into
    // the register, not through memory: a vector load would wait for the scalar stores to drain.
    NewPoint<U> stepByX87(const State& lanes, int lane, LaneMask which, NewPoint<U> next) const {
        for (LaneMask bits = which; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            Orbit z{lanes.zx[lane + k], lanes.zy[lane + k], lanes.cx[lane + k], lanes.cy[lane + k]};
            advance(z);
            const M laneK = compare<U, Order::Equal>(laneIndices<U>(), splatBits<U>(k));
            next.zx = U::select(laneK, splat<U>(z.zx), next.zx);
            next.zy = U::select(laneK, splat<U>(z.zy), next.zy);
        }
        return next;
    }

    EscapeTest test_;
    bool axisOrbits_;
};

// The lane loop with the unit's group. The caller compiles it for the unit's instruction set.
template <typename U>
bool countVectorColumns(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop) {
    return in.type == kMandelbrot
               ? countColumns<VectorGroup<U, true>>(in, block, detectCycles, stop)
               : countColumns<VectorGroup<U, false>>(in, block, detectCycles, stop);
}

// The group step on the first eight lanes, exactly as the loop takes it (tests, then steps the
// lanes that stay): for the comparison with the x87 step.
template <typename U> GroupStep stepFirstVectorGroup(VectorLanes& lanes, const EscapeTest& test) {
    const bool atOrigin = test.ox == 0 && test.oy == 0;
    if (atOrigin)
        return VectorGroup<U, true>(test).step(lanes, 0, 0xff, 0xff);
    return VectorGroup<U, false>(test).step(lanes, 0, 0xff, 0xff);
}

} // namespace fractal
