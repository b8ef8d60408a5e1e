#pragma once

#include "deep/deep_inputs.h"
#include "deep/double_double.h"
#include "deep/double_double_exp.h"
#include "deep/float_exp.h"
#include "deep/reference_orbit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace fractal {

class HelperThreads;

// 2^k steps of the reference from step m, approximated as one quadratic map of the difference:
// δ_{m+2^k} = A δ_m + B δc + C δ_m² + N, with
//   |N| <= gamma + alpha s + beta s^2 + kappa s^3
// for s = |δ_m| <= radius and every |δc| of the picture. Keeping δ² leaves a rest of third order,
// so a node applies to differences millions of times larger than a linear one whose rest must
// stay as small. The bound holds for the exact reference orbit and the exact step, so it adds to
// a pixel's error bound as the steps' own rounding does. Differences of two inputs within s <=
// radius of 0 grow by at most lipschitz + lipschitzSlope s, which carries the pixel's bound
// across: about |A| for the small differences of most pixels, however wide the radius.
//
// Bound is double for differences within the doubles' range and FloatExp for those below it,
// where a product of many |2 Z| may fall far below the doubles too; DoubleDouble for the pixels
// that doubles cannot vouch for, from the double-double reference, and DoubleDoubleExp for
// those pixels below the doubles.
template <typename Bound> struct BlaNodeIn {
    Bound ax = 0;
    Bound ay = 0;
    Bound bx = 0;
    Bound by = 0;
    Bound cx = 0;
    Bound cy = 0;
    Bound radius = 0; // 0: the node never applies
    Bound alpha = 0;
    Bound beta = 0;
    Bound gamma = 0;
    Bound kappa = 0;
    Bound lipschitz = 0; // at least |A|
    Bound lipschitzSlope = 0;
};

// What a skip may add to a pixel's bound, relative to the size of its result: so much for each
// step it skips, or the floor for short skips.
struct SkipTolerance {
    double perStep;
    double floor;
    double of(std::int64_t length) const {
        return std::max(perStep * static_cast<double>(length), floor);
    }
};
// In doubles, about what the steps themselves add by rounding.
inline constexpr SkipTolerance kNearTolerance{0x1p-46, 0x1p-40};
// Double-double pixels are those whose orbits magnify errors past what doubles hold: most need a
// little more than doubles, a few far more. They are tried with the first, then the second.
inline constexpr SkipTolerance kPreciseTolerances[] = {{0x1p-56, 0x1p-50}, {0x1p-90, 0x1p-80}};

// Nodes of 2, 4, 8, ... steps from 1 + multiples of their length, each made of two halves. A node
// applies only where its intermediate points provably stay inside the escape bound, so the steps
// it skips are counted without their escape tests: each is the middle of a merge at some level,
// and the merge's radius keeps it within the escape room there (deep/README.md), so that orbits
// near |Z| = 2 keep long nodes, of a radius just that room allows.
//
// Merging f1 = (A1, B1, C1) then f2 = (A2, B2, C2): with u = A1 δ + B1 δc + C1 δ²,
//   A = A2 A1,  B = A2 B1 + B2,  C = A2 C1 + C2 A1²,
// and the rest is L2 |N1| + N2(|u|) + C2 (u² - A1² δ²), the last the terms of u² past the
// second order; for s <= r the first half ends within |u| + N1 of 0, which must lie in the
// second half's radius and in the escape room of the middle point. The rounding of A, B and C
// is added too. rc bounds every |δc|.
template <typename Bound> class BlaTableIn {
  public:
    // A table of millions of steps takes seconds: tick is called every so many nodes, and may
    // throw to stop the building. Given helpers, they make each long level's nodes with the
    // calling thread, the same nodes however many.
    BlaTableIn(const ReferenceOrbit& reference, const DeepInputs& in, Bound offsetBound,
               const std::function<void()>& tick = {}, HelperThreads* helpers = nullptr);

    // The same table made while its orbit is computed: empty, extended over the points no later
    // step changes as they come, then finished once the orbit is whole, with the same nodes.
    BlaTableIn(const DeepInputs& in, Bound offsetBound);
    void extend(const ReferenceOrbit& reference, std::size_t settledPoints);
    void finish(const ReferenceOrbit& reference, const std::function<void()>& tick = {},
                HelperThreads* helpers = nullptr);

    // The longest node from step m of at most maxSteps steps that applies to |δ| <= s and adds
    // no more than the tolerance to the bound, with its length; nothing when none does.
    const BlaNodeIn<Bound>* find(std::size_t m, Bound s, std::int64_t maxSteps,
                                 SkipTolerance tolerance, std::int64_t& steps) const;

    Bound offsetBound() const { return offsetBound_; }

  private:
    BlaNodeIn<Bound> singleStep(const ReferenceOrbit& reference, std::size_t m) const;
    // Every node whose halves are made, from the first `pairs` pairs of steps on.
    void addNodes(const ReferenceOrbit& reference, std::size_t pairs,
                  const std::function<void()>& tick, HelperThreads* helpers);
    BlaNodeIn<Bound> merged(const BlaNodeIn<Bound>& first, const BlaNodeIn<Bound>& second,
                            std::size_t middle, const ReferenceOrbit& reference) const;
    // |Z_m| from above, measured from the escape bound's centre, with the point's error.
    double centreDistance(std::size_t m, const ReferenceOrbit& reference) const;
    // How far from Z_m every point stays inside the escape bound, from below; 0 when none.
    Bound escapeRoom(std::size_t m, const ReferenceOrbit& reference) const;
    // How far a merge's first half carries its inputs: |A1|, |C1| and |B1| times the offset
    // bound from above, and the slope of its reach in s.
    struct MergeReach {
        Bound a1;
        Bound e1;
        Bound q;
        Bound slope;
    };
    void boundRest(const BlaNodeIn<Bound>& first, const BlaNodeIn<Bound>& second,
                   const MergeReach& reach, BlaNodeIn<Bound>& node) const;

    Bound offsetBound_;
    std::int64_t maxIter_;
    bool julia_;
    EscapeCircle circle_; // the staying side of the radius: its low end
    std::vector<std::vector<BlaNodeIn<Bound>>> levels_; // [k][j]: 2^(k+1) steps from 1 + j 2^(k+1)
};

// Thrown while a double-double table is built, when the pass's stop is requested.
struct TableStopped {};

// Built under the mutex by the first pixel that needs it; an exception while it is built (a stop,
// out of memory) leaves it unbuilt and reaches that pixel's thread. Not std::call_once: an
// exception unwinding through glibc's pthread_once aborts a program linked with a static libgcc.
template <typename Bound> struct PreciseBlaTableIn {
    std::mutex building;
    std::atomic<bool> built{false};
    std::optional<BlaTableIn<Bound>> table; // once built, read without the mutex
};
using PreciseBlaTable = PreciseBlaTableIn<DoubleDouble>;

// The table for each arithmetic of the steps; the FloatExp one only for pictures whose
// differences start below the doubles, the double-double ones built when a pixel first needs
// them, since most pictures have none that do.
struct BlaTables {
    BlaTableIn<double> near;
    std::optional<BlaTableIn<FloatExp>> tiny;
    std::unique_ptr<PreciseBlaTable> precise = std::make_unique<PreciseBlaTable>();
    std::stop_token stop = {}; // the pass's, for the double-double tables built during it
    DeepInputs inputs = {};    // the pass's, for the double-double tables
    std::unique_ptr<PreciseBlaTableIn<DoubleDoubleExp>> preciseTiny =
        std::make_unique<PreciseBlaTableIn<DoubleDoubleExp>>();

    const BlaTableIn<DoubleDouble>& preciseTable(const ReferenceOrbit& reference) const;
    // For the double-double differences below the doubles.
    const BlaTableIn<DoubleDoubleExp>& preciseTinyTable(const ReferenceOrbit& reference) const;
};

} // namespace fractal
