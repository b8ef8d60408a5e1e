#include "deep/pixel_orbit.h"

#include "deep/big_float.h"
#include "deep/double_double.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace fractal {

namespace {

// How far the exact pixel may drift before direct iteration is the quicker way to its count.
constexpr double kMaxPixelError = 0x1p-2;

// Where δ changes arithmetic; apart, so that a δ near one edge does not switch at every step.
constexpr std::int64_t kToDoubleExponent = -400;
constexpr double kToFloatExp = 0x1p-450;

// The longest a pixel waits before it looks for a skip again.
constexpr std::int64_t kMaxSkipWait = 64;

// Rounding error of a step or a skip: every term of a component passes through at most five
// roundings of at most 2^-53 each, so each component errs by less than 2^-50.6 of the sum of its
// terms' magnitudes. FloatExp rounds as doubles do.
constexpr double kStepRounding = 0x1p-50;
// Covers the roundings of the bound's own arithmetic.
constexpr double kBoundRoundUp = 1 + 0x1p-44;
// In doubles each operation may also lose up to 2^-1075 to underflow.
constexpr double kUnderflow = 0x1p-1060;

// In doubles the squares of tiny components vanish: a floor keeps the bound above the truth.
double magnitudeUp(double x, double y) {
    return std::sqrt(x * x + y * y) * (1 + 0x1p-50) + 0x1p-500;
}

// Rounding of the step in double-double arithmetic: each operation errs by at most a few 2^-106
// of its operands' magnitudes, a term passing through at most five of them.
constexpr double kPreciseStepRounding = 0x1p-98;

double stepRoundingOf(double) {
    return kStepRounding;
}
double stepRoundingOf(FloatExp) {
    return kStepRounding;
}
double stepRoundingOf(DoubleDouble) {
    return kPreciseStepRounding;
}

// |(x, y)| <= |(x.hi, y.hi)| + |x.lo| + |y.lo|, in doubles, from above.
double magnitudeUp(DoubleDouble x, DoubleDouble y) {
    return (magnitudeUp(x.hi, y.hi) + (std::fabs(x.lo) + std::fabs(y.lo))) * (1 + 0x1p-50);
}

// |x| + |y| from above, in the arithmetic of the bound.
double sumUp(double x, double y) {
    return std::fabs(x) + std::fabs(y);
}
FloatExp sumUp(FloatExp x, FloatExp y) {
    return abs(x) + abs(y);
}
double sumUp(DoubleDouble x, DoubleDouble y) {
    return ((std::fabs(x.hi) + std::fabs(x.lo)) + (std::fabs(y.hi) + std::fabs(y.lo))) *
           (1 + 0x1p-50);
}

// A bound of the table's arithmetic in the pixel's: double-double ones rounded up to doubles.
double upward(double value) {
    return value;
}
FloatExp upward(FloatExp value) {
    return value;
}
double upward(DoubleDouble value) {
    return (value.hi + value.lo) * (1 + 0x1p-50);
}

// What the sum (a + c, b + d) may lose beyond 2^-51 of its own size: nothing in doubles and
// FloatExp, which round the sum itself; in double-double a few 2^-106 of the addends, which a
// sum that cancels does not shrink.
double sumRounding(double, double, double, double) {
    return 0;
}
FloatExp sumRounding(FloatExp, FloatExp, FloatExp, FloatExp) {
    return 0;
}
double sumRounding(DoubleDouble a, DoubleDouble b, DoubleDouble c, DoubleDouble d) {
    return kPreciseStepRounding * (sumUp(a, b) + sumUp(c, d));
}

// What a sum loses relative to its result: 2^-53 a component in doubles and FloatExp; in
// double-double the loss is bounded by sumRounding instead.
double resultRoundingOf(double) {
    return 0x1p-51;
}
double resultRoundingOf(FloatExp) {
    return 0x1p-51;
}
double resultRoundingOf(DoubleDouble) {
    return 0;
}

// |x|² + |y|², to choose when to rebase (any choice keeps the bound).
FloatExp squaredMagnitude(FloatExp x, FloatExp y) {
    return x * x + y * y;
}

double toDouble(DoubleDouble value) {
    return value.toDouble();
}

double toDouble(double value) {
    return value;
}
double toDouble(FloatExp value) {
    return value.toDouble();
}

struct Complex {
    double x;
    double y;
};
struct ComplexExp {
    FloatExp x;
    FloatExp y;
};

Complex zOf(const ReferenceOrbit& reference, std::size_t m, double) {
    const NearPoint& point = reference.near(m);
    return {point.x, point.y};
}
ComplexExp zOf(const ReferenceOrbit& reference, std::size_t m, FloatExp) {
    const TinyPoint& point = reference.tiny(m);
    return {point.x, point.y};
}

// Where a rebased difference is measured from: Z_m itself (Mandelbrot, Z_0 = 0) or Z_m - Z_0.
Complex baseOf(const ReferenceOrbit& reference, std::size_t m, bool julia, double) {
    if (julia)
        return {reference.tiny(m).fromStartX.toDouble(), reference.tiny(m).fromStartY.toDouble()};
    return zOf(reference, m, double());
}
ComplexExp baseOf(const ReferenceOrbit& reference, std::size_t m, bool julia, FloatExp) {
    if (julia)
        return {reference.tiny(m).fromStartX, reference.tiny(m).fromStartY};
    return zOf(reference, m, FloatExp());
}

struct ComplexPrecise {
    DoubleDouble x;
    DoubleDouble y;
};

ComplexPrecise zOf(const ReferenceOrbit& reference, std::size_t m, DoubleDouble) {
    return {DoubleDouble(reference.near(m).x, reference.precise(m).xLow),
            DoubleDouble(reference.near(m).y, reference.precise(m).yLow)};
}
ComplexPrecise baseOf(const ReferenceOrbit& reference, std::size_t m, bool julia, DoubleDouble) {
    const ComplexPrecise z = zOf(reference, m, DoubleDouble());
    if (!julia)
        return z;
    const ComplexPrecise start = zOf(reference, 0, DoubleDouble());
    return {z.x - start.x, z.y - start.y};
}
double errorOf(const ReferenceOrbit& reference, std::size_t m, DoubleDouble) {
    return reference.precise(m).error;
}

double errorOf(const ReferenceOrbit& reference, std::size_t m, double) {
    return reference.near(m).error;
}
FloatExp errorOf(const ReferenceOrbit& reference, std::size_t m, FloatExp) {
    return reference.tiny(m).error;
}

// The error of baseOf: in doubles and FloatExp the point's own, which covers the rounding of
// Z_m - Z_0 from MPFR; in double-double also Z_0's, and the subtraction's rounding.
double baseErrorOf(const ReferenceOrbit& reference, std::size_t m, bool, double) {
    return errorOf(reference, m, double());
}
FloatExp baseErrorOf(const ReferenceOrbit& reference, std::size_t m, bool, FloatExp) {
    return errorOf(reference, m, FloatExp());
}
double baseErrorOf(const ReferenceOrbit& reference, std::size_t m, bool julia, DoubleDouble) {
    const double error = errorOf(reference, m, DoubleDouble());
    if (!julia)
        return error;
    const ComplexPrecise z = zOf(reference, m, DoubleDouble());
    const ComplexPrecise start = zOf(reference, 0, DoubleDouble());
    return (error + errorOf(reference, 0, DoubleDouble()) +
            kPreciseStepRounding * (sumUp(z.x, z.y) + sumUp(start.x, start.y))) *
           (1 + 0x1p-50);
}

// The untraced steps: every event vanishes.
struct NoTrace {};

template <typename Trace> constexpr bool kTraced = !std::is_same_v<Trace, NoTrace>;

template <typename T, typename Trace>
void show(Trace& trace, PixelTrace::Event event, const PixelDifference<T>& before,
          const PixelDifference<T>& after, const PixelConstant<T>& c, std::size_t mBefore,
          std::size_t m, std::int64_t count, const BlaNodeIn<T>* node = nullptr) {
    if constexpr (kTraced<Trace>)
        trace.seen(PixelTrace::Seen<T>{event, before, after, c, mBefore, m, count, node});
}

// FloatExp's exponents stay within its range, so that the next step's products cannot pass the
// integers: a component of δ below it flushes to 0, and E or |z| below it rises to the flush's
// bound, both within underflowBound(). Above it E has already ended the steps, and δ switched
// to doubles.
template <typename Trace>
void keepInRange(PixelDifference<FloatExp>& d, const PixelConstant<FloatExp>& c, std::size_t m,
                 std::int64_t count, Trace& trace) {
    const auto outside = [](FloatExp v) {
        return static_cast<std::uint64_t>(v.exponent + FloatExp::kMaxExponent) >
               static_cast<std::uint64_t>(2 * FloatExp::kMaxExponent);
    };
    if (!(outside(d.x) | outside(d.y) | outside(d.error) | outside(d.fullMagnitude))) [[likely]]
        return;
    [[maybe_unused]] const PixelDifference<FloatExp> before = d;
    const FloatExp flush = FloatExp::underflowBound();
    for (FloatExp* part : {&d.x, &d.y})
        if (part->exponent < -FloatExp::kMaxExponent)
            *part = 0;
    d.error = d.error.exponent < -FloatExp::kMaxExponent ? flush + flush : d.error + flush + flush;
    if (d.fullMagnitude.exponent < -FloatExp::kMaxExponent)
        d.fullMagnitude = flush;
    show(trace, PixelTrace::Event::Flush, before, d, c, m, m, count);
}

double underflowOf(double) {
    return kUnderflow;
}
double underflowOf(DoubleDouble) {
    return kUnderflow;
}
// FloatExp has no underflow within a step; keepInRange accounts for its flushes.
FloatExp underflowOf(FloatExp) {
    return 0;
}

} // namespace

AxisOffset axisOffset(const mpq_class& coordinate, const mpq_class& start) {
    const BigFloat rounded(53, coordinate - start);
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, rounded.get(), MPFR_RNDN);
    const FloatExp value = FloatExp::normalized(mantissa, exponent);
    // The rest, for the double-double steps, rounded once more.
    const BigFloat rest(53, coordinate - start - rounded.rational());
    const double low = mpfr_get_d(rest.get(), MPFR_RNDN);
    return {value, abs(value) * FloatExp(0x1p-52), low,
            (0x1p-52 * std::fabs(low) + 0x1p-1070) * (1 + 0x1p-50)};
}

PixelOrbit::PixelOrbit(const ReferenceOrbit& reference, const DeepInputs& in, const BlaTables* bla)
    : reference_(reference), bla_(bla), julia_(in.type != kMandelbrot), maxIter_(in.maxIter) {
    if (!julia_)
        return;
    originX_ = BigFloat(53, in.jx.rational()).rational().get_d();
    originY_ = BigFloat(53, in.jy.rational()).rational().get_d();
    originError_ = (0x1p-52 * (std::fabs(originX_) + std::fabs(originY_)) + 0x1p-1000);
    BigFloat x(200, in.jx.rational()), y(200, in.jy.rational()), root(200);
    mpfr_hypot(root.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_add_ui(root.get(), root.get(), 4, MPFR_RNDN);
    mpfr_sqrt(root.get(), root.get(), MPFR_RNDN);
    const double bound = mpfr_get_d(root.get(), MPFR_RNDN);
    boundLow_ = bound * (1 - 0x1p-50);
    boundHigh_ = bound * (1 + 0x1p-50);
}

PixelOrbit::Decision PixelOrbit::escapeDecision(double x, double y, double r,
                                                double errorBound) const {
    if (julia_) {
        const double dx = x - originX_, dy = y - originY_;
        errorBound += originError_ + 0x1p-52 * (std::fabs(dx) + std::fabs(dy));
        r = std::sqrt(dx * dx + dy * dy);
    }
    if (r * (1 - 0x1p-50) - errorBound * (1 + 0x1p-50) > boundHigh_)
        return Decision::Escapes;
    if (r * (1 + 0x1p-50) + errorBound * (1 + 0x1p-50) <= boundLow_)
        return Decision::Stays;
    return Decision::Unsure;
}

template <typename T, typename Trace>
void PixelOrbit::rebase(Difference<T>& d, const Constant<T>& c, std::size_t& m, std::int64_t count,
                        Trace& trace) const {
    [[maybe_unused]] const Difference<T> before = d;
    // z = Z_m + δ is the new difference from Z_0: 0 for Mandelbrot, the start for Julia.
    const auto base = baseOf(reference_, m, julia_, T());
    const Bound<T> rounding = sumRounding(T(base.x), T(base.y), d.x, d.y);
    d.x = T(base.x) + d.x;
    d.y = T(base.y) + d.y;
    using B = Bound<T>;
    d.error = (d.error + baseErrorOf(reference_, m, julia_, T()) +
               magnitudeUp(d.x, d.y) * B(resultRoundingOf(T())) + rounding + underflowOf(T())) *
              B(kBoundRoundUp);
    show(trace, PixelTrace::Event::Rebase, before, d, c, m, 0, count);
    m = 0;
    d.fullMagnitude = fullMagnitude(d, 0);
}

template <typename T>
PixelOrbit::Bound<T> PixelOrbit::fullMagnitude(const Difference<T>& d, std::size_t m) const {
    const auto z = zOf(reference_, m, T());
    return (magnitudeUp(T(z.x) + d.x, T(z.y) + d.y) + sumRounding(T(z.x), T(z.y), d.x, d.y)) *
               Bound<T>(1 + 0x1p-50) +
           underflowOf(T());
}

template <typename T, typename Trace>
bool PixelOrbit::skip(Difference<T>& d, const Constant<T>& c, SkipTolerance tolerance,
                      std::size_t& m, std::int64_t& count, Trace& trace) const {
    const BlaTableIn<T>* table;
    if constexpr (std::is_same_v<T, DoubleDouble>)
        table = &bla_->preciseTable(reference_);
    else if constexpr (std::is_same_v<T, double>)
        table = &bla_->near;
    else
        table = bla_->tiny ? &*bla_->tiny : nullptr;
    // Nodes start one step past multiples of their length, two steps or more: none at an even
    // step.
    if (!table || m % 2 == 0)
        return false;
    // The node's bound holds for every δ within its radius: the computed one and the exact one,
    // which lies within d.error of it.
    using B = Bound<T>;
    const B s = magnitudeUp(d.x, d.y);
    std::int64_t steps = 0;
    const BlaNodeIn<T>* node = table->find(m, T((s + d.error) * B(1 + 0x1p-50)),
                                           std::int64_t{maxIter_} - count + 1, tolerance, steps);
    if (!node)
        return false;
    const T ax = node->ax, ay = node->ay, bx = node->bx, by = node->by, cx = node->cx,
            cy = node->cy;
    const T squareX = d.x * d.x - d.y * d.y;
    const T squareY = T(2) * d.x * d.y;
    const T nx = ((ax * d.x - ay * d.y) + (bx * c.x - by * c.y)) + (cx * squareX - cy * squareY);
    const T ny = ((ax * d.y + ay * d.x) + (bx * c.y + by * c.x)) + (cx * squareY + cy * squareX);
    // Each component's terms pass through at most five roundings.
    const B aSum = sumUp(ax, ay);
    const B bSum = sumUp(bx, by);
    const B cSum = sumUp(cx, cy);
    const B dSum = sumUp(d.x, d.y);
    const B rounding = B(stepRoundingOf(T())) * (aSum * dSum + bSum * c.sum + cSum * dSum * dSum);
    // Both δ lie within s + E of 0.
    const B lipschitz = upward(node->lipschitz) + upward(node->lipschitzSlope) * (s + d.error);
    [[maybe_unused]] const Difference<T> before = d;
    d.error = (lipschitz * d.error + upward(node->gamma) +
               s * (upward(node->alpha) + s * (upward(node->beta) + s * upward(node->kappa))) +
               bSum * c.error + rounding + underflowOf(T())) *
              B(kBoundRoundUp);
    d.x = nx;
    d.y = ny;
    m += static_cast<std::size_t>(steps);
    count += steps - 1; // the steps before the last provably stay; the last is tested as any
    show(trace, PixelTrace::Event::Skip, before, d, c, m - static_cast<std::size_t>(steps), m,
         count, node);
    return true;
}

// One step body for both arithmetics. The bound follows from z = Z + δ exactly:
//   e' = e (2 (Z̃ + δ̃) + 2 (Z - Z̃) + e) + 2 (Z - Z̃) δ̃ + (δc - δ̃c) - rounding,
// so |e'| <= E (2|z̃| + 2w + E) + 2w|δ̃| + |δc error| + 2^-50 (2|Z||δ| + |δ|² + |δc|), the small
// terms taken with |x| + |y| for the modulus (see kStepRounding).
template <typename T, typename Trace>
PixelOrbit::Outcome PixelOrbit::steps(Difference<T>& state, const Constant<T>& c,
                                      SkipTolerance tolerance, std::size_t& mState,
                                      std::int64_t& countState, Trace& trace) const {
    // Copies the compiler may keep in registers, handed back at the end.
    Difference<T> d = state;
    std::size_t m = mState;
    std::int64_t count = countState;
    const auto finish = [&](Outcome outcome) {
        if (outcome != Outcome::SwitchArithmetic) {
            const auto event = outcome == Outcome::Escaped  ? PixelTrace::Event::Escaped
                               : outcome == Outcome::Stayed ? PixelTrace::Event::Stayed
                                                            : PixelTrace::Event::Unsure;
            show(trace, event, d, d, c, m, m, count);
        }
        state = d;
        mState = m;
        countState = count;
        return outcome;
    };
    using B = Bound<T>;
    const std::size_t last = reference_.size() - 1;
    const T two = 2;
    const B twice = 2;
    const B rounding = stepRoundingOf(T());
    // What every step adds to the bound whatever δ is: δc's error and rounding.
    const B constantError = c.error + rounding * c.sum + underflowOf(T());
    std::int64_t nextSkipTry = 0, skipWait = 1;
    for (; count <= maxIter_; ++count) {
        if (m == last)
            rebase(d, c, m, count, trace);
        bool skipped = false;
        if (bla_ && count >= nextSkipTry) {
            skipped = skip(d, c, tolerance, m, count, trace);
            // δ mostly grows: after a failed look, the next ones wait longer.
            if (skipped)
                skipWait = 1;
            else if (m % 2 == 1)
                skipWait = std::min<std::int64_t>(2 * skipWait, kMaxSkipWait);
            nextSkipTry = count + skipWait;
        }
        if (!skipped) {
            const auto z = zOf(reference_, m, T());
            const T zx = z.x, zy = z.y;
            const B w = errorOf(reference_, m, T());
            // δ' = (2 Z + δ) δ + δc: the shortest chain of operations from δ to δ'.
            const T tx = two * zx + d.x, ty = two * zy + d.y;
            const T nx = (tx * d.x - ty * d.y) + c.x;
            const T ny = (tx * d.y + ty * d.x) + c.y;
            const B zSum = sumUp(zx, zy);
            const B dSum = sumUp(d.x, d.y);
            const B twiceW = twice * w;
            [[maybe_unused]] const Difference<T> before = d;
            d.error = (d.error * (twice * d.fullMagnitude + twiceW + d.error) +
                       dSum * (twiceW + rounding * (twice * zSum + dSum)) + constantError) *
                      B(kBoundRoundUp);
            d.x = nx;
            d.y = ny;
            ++m;
            show(trace, PixelTrace::Event::Step, before, d, c, m - 1, m, count);
        }

        const NearPoint& next = reference_.near(m);
        const double fx = toDouble(d.x), fy = toDouble(d.y);
        const double x = next.x + fx, y = next.y + fy;
        const double error = toDouble(d.error);
        // The sums above, and δ's flush to 0 below the doubles.
        const double escapeRounding =
            0x1p-52 * ((std::fabs(x) + std::fabs(y)) + (std::fabs(fx) + std::fabs(fy))) + 0x1p-1000;
        const double r = std::sqrt(x * x + y * y);
        const Decision decision =
            escapeDecision(x, y, r, (error + next.error + escapeRounding) * (1 + 0x1p-50));
        if (decision == Decision::Escapes)
            return finish(Outcome::Escaped);
        if (decision == Decision::Unsure || !(error < kMaxPixelError)) {
            return finish(Outcome::Unsure);
        }
        if constexpr (std::is_same_v<T, FloatExp>) {
            d.fullMagnitude = fullMagnitude(d, m);
            const auto z = zOf(reference_, m, T());
            if (squaredMagnitude(T(z.x) + d.x, T(z.y) + d.y) < squaredMagnitude(d.x, d.y))
                rebase(d, c, m, count, trace);
            keepInRange(d, c, m, count, trace);
            if (d.x.isAbove(kToDoubleExponent) || d.y.isAbove(kToDoubleExponent)) {
                ++count;
                return finish(Outcome::SwitchArithmetic);
            }
        } else {
            double magnitude = r + escapeRounding;
            // In double-double the reference's low halves add at most 2^-53 of its high ones.
            if constexpr (std::is_same_v<T, DoubleDouble>)
                magnitude += 0x1p-52 * (std::fabs(next.x) + std::fabs(next.y));
            d.fullMagnitude = magnitude * (1 + 0x1p-50) + 0x1p-500;
            if (x * x + y * y < fx * fx + fy * fy)
                rebase(d, c, m, count, trace);
            if constexpr (std::is_same_v<T, double>) {
                if (std::fabs(d.x) + std::fabs(d.y) < kToFloatExp) {
                    ++count;
                    return finish(Outcome::SwitchArithmetic);
                }
            } else if (std::fabs(d.x.hi) + std::fabs(d.y.hi) < kToFloatExp) {
                // double-double has no room below the doubles either
                return finish(Outcome::Unsure);
            }
        }
    }
    return finish(Outcome::Stayed);
}

PixelOrbit::Count PixelOrbit::count(const PixelOffset& offset, PixelTrace* trace) const {
    if (trace)
        return countWith(offset, *trace);
    NoTrace none;
    return countWith(offset, none);
}

template <typename Trace>
PixelOrbit::Count PixelOrbit::countWith(const PixelOffset& offset, Trace& trace) const {
    // A reference of one point, whose start already errs past its limit (a Julia view far out),
    // has no step to take: a rebase would land where it ends.
    if (reference_.size() < 2)
        return {};
    const Constant<FloatExp> small = julia_ ? Constant<FloatExp>{}
                                            : Constant<FloatExp>{offset.x, offset.y, offset.error,
                                                                 abs(offset.x) + abs(offset.y)};
    // In doubles δc may round to a subnormal or to 0: the bound takes that loss as well.
    const Constant<double> large{small.x.toDouble(), small.y.toDouble(),
                                 (small.error.toDouble() + 0x1p-1070) * (1 + 0x1p-50),
                                 small.sum.toDouble() * (1 + 0x1p-50) + 0x1p-1070};
    Difference<FloatExp> tiny{julia_ ? offset.x : FloatExp(), julia_ ? offset.y : FloatExp(),
                              julia_ ? offset.error : FloatExp(), FloatExp()};
    tiny.fullMagnitude = fullMagnitude(tiny, 0);
    show(trace, PixelTrace::Event::Start, tiny, tiny, small, 0, 0, 0);
    Difference<double> normal{};
    std::size_t m = 0;
    std::int64_t count = 0;
    for (bool inDoubles = false;; inDoubles = !inDoubles) {
        Outcome outcome;
        if (inDoubles) {
            outcome = steps(normal, large, kNearTolerance, m, count, trace);
            tiny = {normal.x, normal.y, normal.error, normal.fullMagnitude};
            if (outcome == Outcome::SwitchArithmetic)
                show(trace, PixelTrace::Event::Switch, tiny, tiny, small, m, m, count);
        } else {
            outcome = steps(tiny, small, kNearTolerance, m, count, trace);
            normal = {tiny.x.toDouble(), tiny.y.toDouble(),
                      (tiny.error.toDouble() + 0x1p-1070) * (1 + 0x1p-50),
                      tiny.fullMagnitude.toDouble() * (1 + 0x1p-50) + 0x1p-500};
            if (outcome == Outcome::SwitchArithmetic)
                show(trace, PixelTrace::Event::Switch, normal, normal, large, m, m, count);
        }
        if (outcome == Outcome::Escaped)
            return {count};
        if (outcome == Outcome::Stayed)
            return {count}; // maxIter + 1, or 0 for a negative maxIter that takes no step
        if (outcome == Outcome::Unsure)
            return {preciseCount(offset, trace), true};
    }
}

template <typename Trace>
std::optional<std::int64_t> PixelOrbit::preciseCount(const PixelOffset& offset,
                                                     Trace& trace) const {
    const double x = offset.x.toDouble(), y = offset.y.toDouble();
    if (!(std::fabs(x) + std::fabs(y) > kToFloatExp))
        return std::nullopt;
    // Mandelbrot: δc is the offset, δ starts at 0; Julia: δ starts at the offset.
    const DoubleDouble x0(x, offset.xLow), y0(y, offset.yLow);
    const double error = offset.preciseError * (1 + 0x1p-50);
    const Constant<DoubleDouble> c =
        julia_ ? Constant<DoubleDouble>{}
               : Constant<DoubleDouble>{x0, y0, error, sumUp(x0, y0) + 0x1p-1000};
    for (const SkipTolerance tolerance : kPreciseTolerances) {
        Difference<DoubleDouble> d{};
        if (julia_)
            d = {x0, y0, error, 0};
        d.fullMagnitude = fullMagnitude(d, 0);
        show(trace, PixelTrace::Event::Start, d, d, c, 0, 0, 0);
        std::size_t m = 0;
        std::int64_t count = 0;
        const Outcome outcome = steps(d, c, tolerance, m, count, trace);
        if (outcome == Outcome::Escaped || outcome == Outcome::Stayed)
            return count;
    }
    return std::nullopt;
}

} // namespace fractal
