#include "deep/bla_table.h"

#include "deep/reference_points.h"

#include "deep/big_float.h"
#include "deep/upper_bound.h"
#include "engine/helper_threads.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace fractal {

namespace {

// A single step's radius, relative to |2 Z|: the quadratic term then stays that small against
// the linear one. The tolerance of a skip limits its rest, the radius what its bound may assume.
constexpr double kRadiusFraction = 0x1p-10;
bool finite(double value) {
    return std::isfinite(value);
}
// Past FloatExp's range a pixel's products could pass the integers: such a node is refused.
bool finite(FloatExp value) {
    return isfinite(value) && value.inRange();
}
bool finite(DoubleDoubleExp value) {
    return isfinite(value) && value.inRange();
}
// Dekker's product overflows in its split before its high part does.
bool finite(DoubleDouble value) {
    return std::isfinite(value.hi) && std::isfinite(value.lo) && std::fabs(value.hi) < 0x1p900;
}

// 1 / x rounded once, in x's own arithmetic: a FloatExp far outside the doubles, or in their
// subnormals where a double keeps few bits, has its reciprocal all the same.
double reciprocal(double value) {
    return 1 / value;
}
FloatExp reciprocal(FloatExp value) {
    return FloatExp::normalized(1 / value.mantissa, -value.exponent);
}
DoubleDouble reciprocal(DoubleDouble value) {
    return 1 / value.toDouble();
}
DoubleDoubleExp reciprocal(DoubleDoubleExp value) {
    return DoubleDoubleExp(FloatExp::normalized(1 / value.mantissa.hi, -value.exponent));
}

double minimum(double a, double b) {
    return std::fmin(a, b);
}
FloatExp minimum(FloatExp a, FloatExp b) {
    return b < a ? b : a;
}
DoubleDouble minimum(DoubleDouble a, DoubleDouble b) {
    return b < a ? b : a;
}
DoubleDoubleExp minimum(DoubleDoubleExp a, DoubleDoubleExp b) {
    return b < a ? b : a;
}

template <typename Bound> bool allFinite(const BlaNodeIn<Bound>& n) {
    return finite(n.ax) && finite(n.ay) && finite(n.bx) && finite(n.by) && finite(n.cx) &&
           finite(n.cy) && finite(n.alpha) && finite(n.beta) && finite(n.gamma) &&
           finite(n.kappa) && finite(n.lipschitz) && finite(n.lipschitzSlope) && finite(n.radius);
}

double absolute(double value) {
    return std::fabs(value);
}
FloatExp absolute(FloatExp value) {
    return abs(value);
}
DoubleDouble absolute(DoubleDouble value) {
    return abs(value);
}
DoubleDoubleExp absolute(DoubleDoubleExp value) {
    return abs(value);
}

// |(x, y)| from above, in the table's arithmetic (deep/upper_bound.h).
template <typename Bound> Bound magnitudeOf(Bound x, Bound y) {
    return Bound(magnitudeUp(x, y));
}

// The reference point as a step of this arithmetic reads it, and its error.
template <typename Bound>
void referencePoint(const ReferenceOrbit& reference, std::size_t m, Bound& x, Bound& y,
                    Bound& error) {
    const auto z = reference_points::zOf(reference, m, Bound());
    x = z.x;
    y = z.y;
    error = Bound(reference_points::errorOf(reference, m, Bound()));
}

// The composition's linear part: A = A2 A1, B = A2 B1 + B2, C = A2 C1 + C2 A1².
template <typename Bound>
void composeLinear(const BlaNodeIn<Bound>& first, const BlaNodeIn<Bound>& second,
                   BlaNodeIn<Bound>& node) {
    node.ax = second.ax * first.ax - second.ay * first.ay;
    node.ay = second.ax * first.ay + second.ay * first.ax;
    node.bx = (second.ax * first.bx - second.ay * first.by) + second.bx;
    node.by = (second.ax * first.by + second.ay * first.bx) + second.by;
    const Bound squareX = first.ax * first.ax - first.ay * first.ay;
    const Bound squareY = Bound(2) * first.ax * first.ay;
    node.cx =
        (second.ax * first.cx - second.ay * first.cy) + (second.cx * squareX - second.cy * squareY);
    node.cy =
        (second.ax * first.cy + second.ay * first.cx) + (second.cx * squareY + second.cy * squareX);
}

// How many nodes are made between ticks.
constexpr std::size_t kNodesBetweenTicks = std::size_t{1} << 16;

void tickAt(std::size_t node, const std::function<void()>& tick) {
    if (tick && node % kNodesBetweenTicks == kNodesBetweenTicks - 1)
        tick();
}

// How many nodes a thread makes at a time, a divisor of kNodesBetweenTicks, and how few slabs a
// level has that the helpers take part in.
constexpr std::size_t kSlabNodes = 256;
constexpr std::size_t kFewestSharedSlabs = 4;

// nodes += make(from), ..., make(count - 1), in order. Alone, the calling thread makes them,
// reserved, not filled, so that the pages are touched node by node between the ticks. With
// helpers, they and the calling thread take slabs of them in turn, and it appends each slab in
// order once made.
template <typename Node, typename Make>
void addNodes(std::vector<Node>& nodes, std::size_t count, HelperThreads* helpers,
              const std::function<void()>& tick, const Make& make) {
    const std::size_t from = nodes.size();
    if (count <= from)
        return;
    // Made at once, reserved exactly; extended a few at a time, grown by halves.
    if (count > nodes.capacity())
        nodes.reserve(from == 0 ? count : std::max(count, nodes.capacity() + nodes.capacity() / 2));
    const std::size_t slabs = (count - from + kSlabNodes - 1) / kSlabNodes;
    if (!helpers || helpers->helpers() == 0 || slabs < kFewestSharedSlabs) {
        for (std::size_t j = from; j < count; ++j) {
            tickAt(j, tick);
            nodes.push_back(make(j));
        }
        return;
    }
    std::vector<std::vector<Node>> made(slabs);
    const auto ready = std::make_unique<std::atomic<bool>[]>(slabs);
    std::size_t appended = 0;
    const auto appendReady = [&] {
        for (; appended < slabs && ready[appended].load(std::memory_order_acquire); ++appended) {
            nodes.insert(nodes.end(), made[appended].begin(), made[appended].end());
            made[appended] = {};
            tickAt(nodes.size() - 1, tick);
        }
    };
    helpers->run(
        slabs,
        [&](std::size_t s) {
            const std::size_t start = from + s * kSlabNodes;
            const std::size_t end = std::min(count, start + kSlabNodes);
            std::vector<Node> slab;
            slab.reserve(end - start);
            for (std::size_t j = start; j < end; ++j)
                slab.push_back(make(j));
            made[s] = std::move(slab);
            ready[s].store(true, std::memory_order_release);
        },
        appendReady);
    appendReady();
}

} // namespace

template <typename Bound>
BlaTableIn<Bound>::BlaTableIn(const ReferenceOrbit& reference, const DeepInputs& in,
                              Bound offsetBound, const std::function<void()>& tick,
                              HelperThreads* helpers)
    : BlaTableIn(in, offsetBound) {
    finish(reference, tick, helpers);
}

template <typename Bound>
BlaTableIn<Bound>::BlaTableIn(const DeepInputs& in, Bound offsetBound)
    : offsetBound_(offsetBound), maxIter_(in.maxIter), julia_(in.type != kMandelbrot),
      circle_(escapeCircle(in)), levels_(1) {}

template <typename Bound>
void BlaTableIn<Bound>::extend(const ReferenceOrbit& reference, std::size_t settledPoints) {
    // The pairs whose points all lie below settledPoints; then every merge of two made nodes.
    addNodes(reference, settledPoints >= 3 ? (settledPoints - 1) / 2 : 0, {}, nullptr);
}

template <typename Bound>
void BlaTableIn<Bound>::finish(const ReferenceOrbit& reference, const std::function<void()>& tick,
                               HelperThreads* helpers) {
    // A pixel takes at most maxIter + 1 steps from a point of the reference, so a longer orbit
    // (a film's) needs no more nodes.
    const std::size_t points = std::min(
        reference.size(), static_cast<std::size_t>(std::max<std::int64_t>(maxIter_, 0)) + 2);
    const std::size_t steps = points >= 2 ? points - 2 : 0;
    addNodes(reference, steps / 2, tick, helpers);
}

// Single steps are made as they are merged, never stored: a step is no quicker from a table than
// from the reference. Nodes start after step 0, which a pixel takes by itself after rebasing
// (Z_0 = 0 has no linear part to skip by), so that the longest nodes start where the pixel then
// is. Each level has its nodes in order, each pair of the level below merged once both are
// made, and a level is begun once the one below has two.
template <typename Bound>
void BlaTableIn<Bound>::addNodes(const ReferenceOrbit& reference, std::size_t pairs,
                                 const std::function<void()>& tick, HelperThreads* helpers) {
    fractal::addNodes(levels_[0], pairs, helpers, tick, [&](std::size_t j) {
        return merged(singleStep(reference, 2 * j + 1), singleStep(reference, 2 * j + 2), 2 * j + 2,
                      reference);
    });
    for (std::size_t k = 1; levels_[k - 1].size() >= 2; ++k) {
        if (levels_.size() == k)
            levels_.emplace_back();
        const std::vector<BlaNodeIn<Bound>>& lower = levels_[k - 1];
        const std::size_t halfLength = std::size_t{1} << k;
        fractal::addNodes(levels_[k], lower.size() / 2, helpers, tick, [&](std::size_t j) {
            return merged(lower[2 * j], lower[2 * j + 1], 1 + (2 * j + 1) * halfLength, reference);
        });
    }
}

template <typename Bound>
BlaNodeIn<Bound> BlaTableIn<Bound>::singleStep(const ReferenceOrbit& reference,
                                               std::size_t m) const {
    // δ' = 2 Z δ + δ² + δc, so A = 2 Z̃, B = 1 (Julia 0), C = 1, and with w = |Z - Z̃| the rest
    // is 2 (Z - Z̃) δ: alpha = 2w. Two inputs within s differ by at most 2|Z| + 2s times as much
    // after the step.
    Bound zx, zy, error;
    referencePoint(reference, m, zx, zy, error);
    BlaNodeIn<Bound> node;
    const Bound two = 2;
    node.ax = two * zx;
    node.ay = two * zy;
    node.bx = julia_ ? 0 : 1;
    node.cx = 1;
    const Bound a = magnitudeOf(node.ax, node.ay);
    node.radius = tableDown(Bound(kRadiusFraction) * a);
    node.alpha = tableUp(two * error);
    node.lipschitz = tableUp(a + two * error);
    node.lipschitzSlope = two;
    if (!allFinite(node))
        return BlaNodeIn<Bound>{};
    return node;
}

template <typename Bound>
double BlaTableIn<Bound>::centreDistance(std::size_t m, const ReferenceOrbit& reference) const {
    const NearPoint& z = reference.near(m);
    if (!julia_)
        return magnitudeUp(z.x, z.y) + z.error;
    return magnitudeUp(z.x - circle_.originX, z.y - circle_.originY) +
           kNearestRounding * (std::fabs(z.x) + 2) + circle_.originError + z.error;
}

template <typename Bound>
Bound BlaTableIn<Bound>::escapeRoom(std::size_t m, const ReferenceOrbit& reference) const {
    // R - D rounds by 2^-53 of itself (exactly when D >= R / 2), which tableDown covers, and D
    // rounds up |Z_m| measured from the centre: |Z_m| + room < R.
    const double room = tableDown(circle_.radiusLow - tableUp(centreDistance(m, reference)));
    return Bound(std::fmax(room, 0.0));
}

// The composition's rest and Lipschitz bounds, derived in bla_table.h, for its radius.
template <typename Bound>
void BlaTableIn<Bound>::boundRest(const BlaNodeIn<Bound>& first, const BlaNodeIn<Bound>& second,
                                  const MergeReach& reach, BlaNodeIn<Bound>& node) const {
    const auto [a1, e1, q, slope] = reach;
    const Bound radius = node.radius;
    const Bound l1 = absolute(first.ax) + absolute(first.ay);
    const Bound l2 = absolute(second.ax) + absolute(second.ay);
    const Bound m1 = absolute(first.bx) + absolute(first.by);
    const Bound m2 = absolute(second.bx) + absolute(second.by);
    const Bound n1 = absolute(first.cx) + absolute(first.cy);
    const Bound n2 = absolute(second.cx) + absolute(second.cy);
    const Bound rounding = productRoundingOf(Bound());
    const Bound underflow = productUnderflowOf(Bound());
    const Bound aRounding = rounding * l2 * l1 + underflow;
    const Bound bRounding = rounding * (l2 * m1 + m2) + underflow;
    // C passes through A1² first: twice the roundings of a product.
    const Bound cRounding = Bound(2) * rounding * (l2 * n1 + n2 * l1 * l1) + underflow;
    // f1 takes |δ| <= s within q + gamma1 + slope s of 0, where f2's Lipschitz bound is taken.
    const Bound start = q + first.gamma;
    const Bound L2 = second.lipschitz + second.lipschitzSlope * (start + slope * radius);
    const Bound two = 2, three = 3;
    // N2(|u|) with |u| <= q + a s, a = a1 + e1 r, expanded in powers of s; C2 (u² - A1² δ²)
    // leaves |C2| (q² + 2 a1 q s + 2 q e1 s² + 2 a1 e1 s³ + e1² s⁴), with s⁴ <= r s³.
    const Bound a = a1 + e1 * radius;
    const Bound c2 = magnitudeOf(second.cx, second.cy);
    node.gamma =
        tableUp(L2 * first.gamma + second.gamma + second.alpha * q + second.beta * q * q +
                second.kappa * q * q * q + c2 * q * q + bRounding * offsetBound_ + underflow);
    node.alpha =
        tableUp(L2 * first.alpha + second.alpha * a + two * second.beta * q * a +
                three * second.kappa * q * q * a + two * c2 * a1 * q + aRounding + underflow);
    node.beta = tableUp(L2 * first.beta + second.beta * a * a + three * second.kappa * q * a * a +
                        two * c2 * q * e1 + cRounding + underflow);
    node.kappa = tableUp(L2 * first.kappa + second.kappa * a * a * a +
                         c2 * (two * a1 * e1 + e1 * e1 * radius) + underflow);
    // L2(U(s)) L1(s) <= (P + L2' slope s)(L1 + L1' s), with P = L2 + L2' (q + gamma1), s <= r.
    const Bound P = second.lipschitz + second.lipschitzSlope * start;
    node.lipschitz = tableUp(P * first.lipschitz);
    node.lipschitzSlope =
        tableUp(P * first.lipschitzSlope +
                second.lipschitzSlope * slope * (first.lipschitz + first.lipschitzSlope * radius));
}

template <typename Bound>
BlaNodeIn<Bound> BlaTableIn<Bound>::merged(const BlaNodeIn<Bound>& first,
                                           const BlaNodeIn<Bound>& second, std::size_t middle,
                                           const ReferenceOrbit& reference) const {
    BlaNodeIn<Bound> node;
    if (!(first.radius > Bound(0)) || !(second.radius > Bound(0)))
        return node;
    const Bound a1 = magnitudeOf(first.ax, first.ay);
    const Bound b1 = magnitudeOf(first.bx, first.by);
    const Bound e1 = magnitudeOf(first.cx, first.cy);
    const Bound q = tableUp(b1 * offsetBound_);
    // The widest s whose first half ends inside the second half's radius:
    // |u| + N1 <= q + gamma1 + s (a1 + e1 s + alpha1 + beta1 s + kappa1 s^2), with s <= r1.
    // That end is the node's middle point, which must stay inside the escape bound too: it
    // must lie within the escape room of Z there as well.
    const Bound r1 = first.radius;
    const Bound start = q + first.gamma;
    const Bound room = minimum(tableDown(second.radius), escapeRoom(middle, reference)) - start;
    if (!(room > Bound(0)))
        return node;
    const Bound slope =
        tableUp(a1 + e1 * r1 + first.alpha + first.beta * r1 + first.kappa * r1 * r1);
    const Bound radius = tableDown(minimum(r1, room * reciprocal(slope)));
    if (!(radius > Bound(0)))
        return node;
    node.radius = radius;
    composeLinear(first, second, node);
    boundRest(first, second, {a1, e1, q, slope}, node);
    if (!allFinite(node))
        return BlaNodeIn<Bound>{};
    return node;
}

template <typename Bound>
const BlaNodeIn<Bound>* BlaTableIn<Bound>::find(std::size_t m, Bound s, std::int64_t maxSteps,
                                                SkipTolerance tolerance,
                                                std::int64_t& steps) const {
    if (m == 0)
        return nullptr;
    const int aligned = m == 1 ? 62 : std::countr_zero(m - 1);
    for (int k = std::min<int>(aligned, static_cast<int>(levels_.size())); k >= 1; --k) {
        const std::size_t j = (m - 1) >> k;
        const std::int64_t length = std::int64_t{1} << k;
        if (length > maxSteps || j >= levels_[k - 1].size())
            continue;
        const BlaNodeIn<Bound>& node = levels_[k - 1][j];
        // Within the radius the bound holds; a node whose rest would outgrow a small part of
        // the linear term is left for shorter ones, so that skips keep the error bound small.
        // A node that never applies has radius 0, which even s = 0 must not pass.
        if (node.radius > Bound(0) && !(node.radius < s) &&
            !(Bound(tolerance.of(length)) * node.lipschitz * s <
              node.gamma + s * (node.alpha + s * (node.beta + s * node.kappa)))) {
            steps = length;
            return &node;
        }
    }
    return nullptr;
}

template class BlaTableIn<double>;
template class BlaTableIn<FloatExp>;
template class BlaTableIn<DoubleDouble>;
template class BlaTableIn<DoubleDoubleExp>;

namespace {

template <typename Bound>
const BlaTableIn<Bound>& builtOnce(PreciseBlaTableIn<Bound>& precise,
                                   const ReferenceOrbit& reference, const DeepInputs& inputs,
                                   Bound offsetBound, const std::stop_token& stop) {
    if (!precise.built.load(std::memory_order_acquire)) {
        const std::lock_guard lock(precise.building);
        if (!precise.table) {
            precise.table.emplace(reference, inputs, offsetBound, [&] {
                if (stop.stop_requested())
                    throw TableStopped{};
            });
        }
        precise.built.store(true, std::memory_order_release);
    }
    return *precise.table;
}

} // namespace

const BlaTableIn<DoubleDouble>& BlaTables::preciseTable(const ReferenceOrbit& reference) const {
    return builtOnce(*precise, reference, inputs, DoubleDouble(near.offsetBound()), stop);
}

const BlaTableIn<DoubleDoubleExp>&
BlaTables::preciseTinyTable(const ReferenceOrbit& reference) const {
    // The FloatExp table's bound on the offsets is the tighter, where there is one.
    const FloatExp offsets = tiny ? tiny->offsetBound() : FloatExp(near.offsetBound());
    return builtOnce(*preciseTiny, reference, inputs, DoubleDoubleExp(offsets), stop);
}

} // namespace fractal
