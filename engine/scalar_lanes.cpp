/*
 * Gives countColumns a group of eight orbits stepped one lane at a time, in a Mandelbrot or a
 * general variant chosen by the input type. Its step, repeats and save work together through the
 * lanes' arrays: step writes the new points there, and the other two read them back, so they see
 * whatever step left. In every mask bit k stands for lane first + k.
 */
#include "engine/scalar_lanes.h"

#include "engine/axis_step.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace fractal {

namespace {

// The lanes among these whose point is the one saved.
template <int kLanes>
LaneMask lanesRepeating(const Lanes<kLanes>& lanes, int first, LaneMask among) {
    LaneMask result = 0;
    for (int k = 0; k < kGroupLanes; ++k) {
        const int lane = first + k;
        // Bit patterns are compared, so +0 and -0 differ while a NaN matches its own pattern. The
        // single & evaluates both halves without a branch.
        const bool same = (std::bit_cast<std::uint64_t>(lanes.zx[lane]) == lanes.savedX[lane]) &
                          (std::bit_cast<std::uint64_t>(lanes.zy[lane]) == lanes.savedY[lane]);
        result |= static_cast<LaneMask>(same) << k;
    }
    return result & among;
}

// Saves those lanes' points and doubles their gap: rare, every 256 steps at most.
template <int kLanes> void saveLanes(Lanes<kLanes>& lanes, int first, LaneMask where) {
    // Each pass takes the lowest set bit and then clears it: 0b10100 visits first + 2, then first
    // + 4.
    for (LaneMask bits = where; bits != 0; bits &= bits - 1) {
        const int lane = first + std::countr_zero(bits);
        lanes.savedX[lane] = std::bit_cast<std::uint64_t>(lanes.zx[lane]);
        lanes.savedY[lane] = std::bit_cast<std::uint64_t>(lanes.zy[lane]);
        // The old gap is added before it doubles: a save at round 10 with gap 4 makes the next due
        // at 14, and the one after at 22 if the cap allows 8.
        lanes.saveRound[lane] += lanes.saveGap[lane];
        lanes.saveGap[lane] = std::min(lanes.saveGap[lane] * 2, kLongestSaveGap);
    }
}

template <bool kIsMandelbrot> class ScalarGroup {
  public:
    static constexpr bool kMandelbrot = kIsMandelbrot;
    static constexpr int kGroups = 1;
    using Unit = ScalarUnit;
    using State = Lanes<kGroupLanes * kGroups>;

    explicit ScalarGroup(const EscapeTest& test)
        : test_(test), axisOrbits_(orbitsNearAxis(kMandelbrot, test)) {}

    GroupStep step(State& lanes, int first, LaneMask tested, LaneMask stepping) const {
        LaneMask out = 0, overflowed = 0;
        for (int k = 0; k < kGroupLanes; ++k) {
            const int lane = first + k;
            const bool test = tested >> k & 1, stepOn = stepping >> k & 1;
            if (axisOrbits_ && nearAxis(lanes.zy[lane], kScalarAxisBelow)) [[unlikely]] {
                const Fate fate = stepTinyZy(lanes, lane, test, stepOn);
                out |= static_cast<LaneMask>(fate != Fate::Stays) << k;
                overflowed |= static_cast<LaneMask>(fate == Fate::Overflowed) << k;
                continue;
            }
            // Testing precedes stepping, so a lane found outside keeps its point even when its
            // stepping bit is set.
            if (test && outside(lanes.zx[lane], lanes.zy[lane], test_)) [[unlikely]] {
                out |= 1u << k;
                // An infinite coordinate marks overflow; the lane's bit is then set in both masks.
                if (std::isinf(lanes.zx[lane]) || std::isinf(lanes.zy[lane]))
                    overflowed |= 1u << k;
                continue;
            }
            if (stepOn) {
                Orbit z{lanes.zx[lane], lanes.zy[lane], lanes.cx[lane], lanes.cy[lane]};
                advance(z);
                lanes.zx[lane] = z.zx;
                lanes.zy[lane] = z.zy;
            }
        }
        // Every lane asked for took the scalar path, so all are reported as such.
        return {out, overflowed, tested | stepping};
    }

    LaneMask repeats(const State& lanes, int first, const GroupStep&, LaneMask among) const {
        return lanesRepeating(lanes, first, among);
    }

    void save(State& lanes, int first, const GroupStep&, std::int64_t round) const {
        // Only an exact match saves, and only a save moves saveRound on here, so a due round must
        // not be skipped.
        saveLanes(lanes, first,
                  lanesWhere<Unit, Order::Equal>(lanes.saveRound + first, round, 0xff));
    }

  private:
    enum class Fate { Stays, Outside, Overflowed };

    // A lane whose zy is tiny, out of line so that the loop stays as small as it was: near the
    // axis zy is 0 to the test and read by no floating-point operation.
    [[gnu::noinline]] Fate stepTinyZy(State& lanes, int lane, bool test, bool stepOn) const {
        Orbit z{lanes.zx[lane], lanes.zy[lane], lanes.cx[lane], lanes.cy[lane]};
        const bool onAxis = stepsNearAxis(z, kScalarAxisBelow);
        // With zy tiny, only zx can be infinite here.
        if (test && outside(z.zx, onAxis ? 0.0 : z.zy, test_))
            return std::isinf(z.zx) ? Fate::Overflowed : Fate::Outside;
        if (stepOn) {
            if (onAxis)
                advanceNearAxis<Extended>(z);
            else
                advance(z);
            lanes.zx[lane] = z.zx;
            lanes.zy[lane] = z.zy;
        }
        return Fate::Stays;
    }

    EscapeTest test_;
    bool axisOrbits_;
};

} // namespace

bool columnCountsScalar(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop) {
    return in.type == kMandelbrot ? countColumns<ScalarGroup<true>>(in, block, detectCycles, stop)
                                  : countColumns<ScalarGroup<false>>(in, block, detectCycles, stop);
}

} // namespace fractal
