#include "deep/pixel_orbit.h"

#include "deep/reference_points.h"

#include "deep/big_float.h"
#include "deep/cycle_capture.h"
#include "deep/double_double.h"
#include "deep/upper_bound.h"
#include "engine/color_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <type_traits>

namespace fractal {

namespace {

using namespace reference_points;

// How far the exact pixel may drift before direct iteration is the quicker way to its count.
constexpr double kMaxPixelError = 0x1p-2;

// Where δ changes arithmetic; apart, so that a δ near one edge does not switch at every step.
constexpr std::int64_t kToDoubleExponent = -400;
constexpr double kToFloatExp = 0x1p-450;

// The longest a pixel waits before it looks for a skip again.
constexpr std::int64_t kMaxSkipWait = 64;

// How many periods of a cyclic reference a pixel follows before its first proof that it stays
// on the cycle; each failed proof doubles its steps before the next, so that the proofs, a few
// periods in MPFR each, cost a pixel that escapes late a small share of its steps.
constexpr std::int64_t kPeriodsBeforeCapture = 256;
// The pixel's own period is looked for from this many steps on (without a cyclic reference, the
// first proof then), where the few thousand steps in MPFR that find it cost less than a fifth
// of the steps before.
constexpr std::int64_t kStepsBeforeOwnCapture = std::int64_t{1} << 20;
// Where doubles hold the pixels apart (a reference of few bits), the period is guessed in doubles
// from this many steps on, in a few microseconds, for the components a cyclic reference's period
// does not prove.
constexpr std::int64_t kStepsBeforeGuessedCapture = 4096;
constexpr mpfr_prec_t kMostBitsForGuesses = 160;

// The steps from count to MaxIter + 1, at most the largest int64.
std::int64_t stepsLeft(std::int64_t maxIter, std::int64_t count) {
    return maxIter - count < INT64_MAX ? maxIter - count + 1 : INT64_MAX;
}

// |x|² + |y|², to choose when to rebase (any choice keeps the bound).
FloatExp squaredMagnitude(FloatExp x, FloatExp y) {
    return x * x + y * y;
}
FloatExp highOf(FloatExp value) {
    return value;
}
FloatExp highOf(DoubleDoubleExp value) {
    return value.high();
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

// In double-double, with or without an exponent: Z_m - Z_0 taken in the arithmetic itself.
template <typename T>
auto baseOf(const ReferenceOrbit& reference, std::size_t m, bool julia, T)
    -> decltype(zOf(reference, m, T())) {
    const auto z = zOf(reference, m, T());
    if (!julia)
        return z;
    const auto start = zOf(reference, 0, T());
    return {z.x - start.x, z.y - start.y};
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
    return valueUp(error + errorOf(reference, 0, DoubleDouble()) +
                   kPreciseStepRounding * (sumUp(z.x, z.y) + sumUp(start.x, start.y)));
}
// As double-double's, from the points with an exponent.
FloatExp baseErrorOf(const ReferenceOrbit& reference, std::size_t m, bool julia, DoubleDoubleExp) {
    const FloatExp error = errorOf(reference, m, DoubleDoubleExp());
    if (!julia)
        return error;
    const ComplexPreciseExp z = zOf(reference, m, DoubleDoubleExp());
    const ComplexPreciseExp start = zOf(reference, 0, DoubleDoubleExp());
    return valueUp(error + errorOf(reference, 0, DoubleDoubleExp()) +
                   FloatExp(kPreciseStepRounding) * (sumUp(z.x, z.y) + sumUp(start.x, start.y)));
}

// The exact parts of a component, for the proof in MPFR.
std::array<FloatExp, 2> partsOf(double value) {
    return {FloatExp(value), FloatExp()};
}
std::array<FloatExp, 2> partsOf(FloatExp value) {
    return {value, FloatExp()};
}
std::array<FloatExp, 2> partsOf(DoubleDouble value) {
    return {FloatExp(value.hi), FloatExp(value.lo)};
}
std::array<FloatExp, 2> partsOf(DoubleDoubleExp value) {
    return {value.high(), value.low()};
}
template <typename A, typename B> std::array<FloatExp, 4> partsOf(A a, B b) {
    const std::array<FloatExp, 2> first = partsOf(a), second = partsOf(b);
    return {first[0], first[1], second[0], second[1]};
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
// Double-double with an exponent flushes the same way: |δ| < 2^exponent as well.
template <typename T, typename Trace>
void keepInRange(PixelDifference<T>& d, const PixelConstant<T>& c, std::size_t m,
                 std::int64_t count, Trace& trace) {
    const auto outside = [](std::int64_t exponent) {
        return static_cast<std::uint64_t>(exponent + FloatExp::kMaxExponent) >
               static_cast<std::uint64_t>(2 * FloatExp::kMaxExponent);
    };
    if (!(outside(d.x.exponent) | outside(d.y.exponent) | outside(d.error.exponent) |
          outside(d.fullMagnitude.exponent))) [[likely]]
        return;
    [[maybe_unused]] const PixelDifference<T> before = d;
    const FloatExp flush = FloatExp::underflowBound();
    for (T* part : {&d.x, &d.y})
        if (part->exponent < -FloatExp::kMaxExponent)
            *part = T();
    d.error = d.error.exponent < -FloatExp::kMaxExponent ? flush + flush : d.error + flush + flush;
    if (d.fullMagnitude.exponent < -FloatExp::kMaxExponent)
        d.fullMagnitude = flush;
    show(trace, PixelTrace::Event::Flush, before, d, c, m, m, count);
}

} // namespace

AxisOffset axisOffset(const mpq_class& coordinate, const mpq_class& start) {
    const BigFloat rounded(53, coordinate - start);
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, rounded.get(), MPFR_RNDN);
    const FloatExp value = FloatExp::normalized(mantissa, exponent);
    // The rest, for the double-double steps, rounded once more.
    const BigFloat rest(53, coordinate - start - rounded.rational());
    const double restMantissa = mpfr_get_d_2exp(&exponent, rest.get(), MPFR_RNDN);
    const FloatExp low = FloatExp::normalized(restMantissa, exponent);
    return {value, abs(value) * FloatExp(kNearestRounding), low,
            valueUp(abs(low) * FloatExp(kNearestRounding))};
}

PixelOrbit::PixelOrbit(const ReferenceOrbit& reference, const DeepInputs& in, const BlaTables* bla)
    : reference_(reference), bla_(bla), julia_(in.type != kMandelbrot), maxIter_(in.maxIter),
      circle_(escapeCircle(in)), preciseCircle_(preciseCircle(in)),
      cycleMap_(std::make_unique<const CycleMap>(in, reference.precision())) {}

PreciseCircle preciseCircle(const DeepInputs& in) {
    PreciseCircle circle;
    if (in.type == kMandelbrot)
        return circle;
    // c at 300 bits, then its two halves: within 2^-300 |c| + 2^-106 |hi| + 2^-1075 of c.
    const auto halves = [](const BigFloat& value) {
        const double hi = mpfr_get_d(value.get(), MPFR_RNDN);
        BigFloat rest(300);
        mpfr_sub_d(rest.get(), value.get(), hi, MPFR_RNDN);
        return DoubleDouble(hi, mpfr_get_d(rest.get(), MPFR_RNDN));
    };
    const BigFloat x(300, in.jx.rational()), y(300, in.jy.rational());
    circle.originX = halves(x);
    circle.originY = halves(y);
    circle.originError = valueUp(
        0x1p-104 * (std::fabs(circle.originX.hi) + std::fabs(circle.originY.hi)) + kDoubleFlush);
    // 4 + |c| at 300 bits from c at 300 bits, within 2^-290 of it, then its two halves.
    BigFloat squared(300);
    mpfr_hypot(squared.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_add_ui(squared.get(), squared.get(), 4, MPFR_RNDN);
    circle.squared = halves(squared);
    circle.squaredError = 0x1p-100 * circle.squared.hi;
    circle.radiusHigh = escapeCircle(in).radiusHigh;
    return circle;
}

PixelOrbit::Decision PixelOrbit::escapeDecision(double x, double y, double r,
                                                double errorBound) const {
    if (julia_) {
        const double dx = x - circle_.originX, dy = y - circle_.originY;
        errorBound += circle_.originError + kNearestRounding * (std::fabs(dx) + std::fabs(dy));
        r = std::sqrt(dx * dx + dy * dy);
    }
    if (r * kValueDown - valueUp(errorBound) > circle_.radiusHigh)
        return Decision::Escapes;
    if (valueUp(r) + valueUp(errorBound) <= circle_.radiusLow)
        return Decision::Stays;
    return Decision::Unsure;
}

template <typename T>
PixelOrbit::EscapeTest PixelOrbit::escapeTest(const Difference<T>& d, std::size_t m) const {
    const NearPoint& next = reference_.near(m);
    EscapeTest test;
    test.fx = toDouble(d.x);
    test.fy = toDouble(d.y);
    test.x = next.x + test.fx;
    test.y = next.y + test.fy;
    test.error = toDouble(d.error);
    // ρ: the sums above, and δ's flush to 0 below the doubles.
    test.rounding = kNearestRounding * ((std::fabs(test.x) + std::fabs(test.y)) +
                                        (std::fabs(test.fx) + std::fabs(test.fy))) +
                    kDoubleFlush;
    test.r = std::sqrt(test.x * test.x + test.y * test.y);
    test.decision =
        escapeDecision(test.x, test.y, test.r, valueUp(test.error + next.error + test.rounding));
    return test;
}

template <typename T>
PixelOrbit::Decision PixelOrbit::radiusDecision(const Difference<T>& d, std::size_t m) const {
    const RadiusPoint* point = julia_ ? nullptr : reference_.radiusPoint(m);
    if (!point)
        return Decision::Unsure;
    RadiusSide side;
    const std::array<FloatExp, 4> parts = partsOf(d.x, d.y);
    side = radiusSide(*point, parts[0], parts[2], parts[1], parts[3], d.error);
    return side == RadiusSide::Outside  ? Decision::Escapes
           : side == RadiusSide::Inside ? Decision::Stays
                                        : Decision::Unsure;
}

namespace {

double boundInDoubles(double bound) {
    return bound;
}
double boundInDoubles(FloatExp bound) {
    return toDoubleUp(bound);
}
DoubleDouble inDoubleDouble(DoubleDouble value) {
    return value;
}
DoubleDouble inDoubleDouble(DoubleDoubleExp value) {
    return value.toDoubleDouble();
}

} // namespace

// The escape test in double-double: z̃ = Z̃ + δ̃ summed in double-double (δ̃ from DDExp taken into
// it) lies within R = E + w + 2^-98 (|Z̃| + |δ̃|) + 2^-1000 of z (the sum's rounding, δ̃'s flush
// below the doubles); Julia's z̃ - c̃ adds c̃'s error and 2^-98 (|z̃| + |c̃|). Its square q and
// q - ρ² in double-double lie within M = |lo| + ε (3 |q| + 2 |ρ²|) + ρ²'s own error of the high
// half of q - ρ². z escapes for certain when that exceeds M + R (2ρ + R), since then |z̃| > ρ + R,
// and stays when its negation reaches it, since then |z̃| <= ρ - R.
template <typename T>
PixelOrbit::Decision PixelOrbit::preciseDecision(const Difference<T>& d, std::size_t m) const {
    const ComplexPrecise z = zOf(reference_, m, DoubleDouble());
    const DoubleDouble dx = inDoubleDouble(d.x), dy = inDoubleDouble(d.y);
    DoubleDouble x = z.x + dx, y = z.y + dy;
    double reach = boundInDoubles(d.error) + errorOf(reference_, m, DoubleDouble()) +
                   kPreciseStepRounding * (sumUp(z.x, z.y) + sumUp(dx, dy)) + kDoubleFlush;
    const PreciseCircle& circle = preciseCircle_;
    if (julia_) {
        reach += circle.originError +
                 kPreciseStepRounding * (sumUp(x, y) + sumUp(circle.originX, circle.originY));
        x = x - circle.originX;
        y = y - circle.originY;
    }
    reach = boundUp(reach);
    const DoubleDouble square = x * x + y * y;
    const DoubleDouble apart = square - circle.squared;
    const double margin = boundUp(
        std::fabs(apart.lo) +
        kPreciseStepRounding * (3 * std::fabs(square.hi) + 2 * std::fabs(circle.squared.hi)) +
        circle.squaredError + reach * (2 * circle.radiusHigh + reach));
    if (apart.hi > margin)
        return Decision::Escapes;
    if (-apart.hi >= margin)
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
    d.error =
        boundUp(d.error + baseErrorOf(reference_, m, julia_, T()) +
                magnitudeUp(d.x, d.y) * B(resultRoundingOf(T())) + rounding + underflowOf(T()));
    show(trace, PixelTrace::Event::Rebase, before, d, c, m, 0, count);
    m = 0;
    d.fullMagnitude = fullMagnitude(d, 0);
}

template <typename T>
PixelOrbit::Bound<T> PixelOrbit::fullMagnitude(const Difference<T>& d, std::size_t m) const {
    const auto z = zOf(reference_, m, T());
    return valueUp(magnitudeUp(T(z.x) + d.x, T(z.y) + d.y) +
                   sumRounding(T(z.x), T(z.y), d.x, d.y)) +
           underflowOf(T());
}

template <typename T> const BlaTableIn<T>* PixelOrbit::tableOf() const {
    if constexpr (std::is_same_v<T, DoubleDouble>)
        return &bla_->preciseTable(reference_);
    else if constexpr (std::is_same_v<T, DoubleDoubleExp>)
        return &bla_->preciseTinyTable(reference_);
    else if constexpr (std::is_same_v<T, double>)
        return &bla_->near;
    else
        return bla_->tiny ? &*bla_->tiny : nullptr;
}

template <typename T, typename Trace>
bool PixelOrbit::skip(Difference<T>& d, const Constant<T>& c, SkipTolerance tolerance,
                      std::size_t& m, std::int64_t& count, Trace& trace) const {
    const BlaTableIn<T>* table = tableOf<T>();
    // Nodes start one step past multiples of their length, two steps or more: none at an even
    // step.
    if (!table || m % 2 == 0)
        return false;
    // The node's bound holds for every δ within its radius: the computed one and the exact one,
    // which lies within d.error of it.
    using B = Bound<T>;
    const B s = magnitudeUp(d.x, d.y);
    std::int64_t steps = 0;
    const BlaNodeIn<T>* node =
        table->find(m, T(valueUp(s + d.error)), stepsLeft(maxIter_, count), tolerance, steps);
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
    d.error =
        boundUp(lipschitz * d.error + upward(node->gamma) +
                s * (upward(node->alpha) + s * (upward(node->beta) + s * upward(node->kappa))) +
                bSum * c.error + rounding + underflowOf(T()));
    d.x = nx;
    d.y = ny;
    m += static_cast<std::size_t>(steps);
    count += steps - 1; // the steps before the last provably stay; the last is tested as any
    show(trace, PixelTrace::Event::Skip, before, d, c, m - static_cast<std::size_t>(steps), m,
         count, node);
    return true;
}

template <typename T, typename Trace>
bool PixelOrbit::trySkip(Difference<T>& d, const Constant<T>& c, SkipTolerance tolerance,
                         std::size_t& m, std::int64_t& count, SkipWait& wait, Trace& trace) const {
    if (!bla_ || count < wait.next)
        return false;
    const bool skipped = skip(d, c, tolerance, m, count, trace);
    // δ mostly grows: after a failed look, the next ones wait longer.
    if (skipped)
        wait.length = 1;
    else if (m % 2 == 1)
        wait.length = std::min<std::int64_t>(2 * wait.length, kMaxSkipWait);
    wait.next = count + wait.length;
    return skipped;
}

// One step body for every arithmetic. The bound follows from z = Z + δ exactly:
//   e' = e (2 (Z̃ + δ̃) + 2 (Z - Z̃) + e) + 2 (Z - Z̃) δ̃ + (δc - δ̃c) - rounding,
// so |e'| <= E (2|z̃| + 2w + E) + 2w|δ̃| + |δc error| + ε (2|Z||δ| + |δ|² + |δc|), the small
// terms taken with |x| + |y| for the modulus; constantError holds those of δc.
template <typename T, typename Trace>
void PixelOrbit::step(Difference<T>& d, const Constant<T>& c, Bound<T> constantError,
                      std::size_t& m, std::int64_t count, Trace& trace) const {
    using B = Bound<T>;
    const T two = 2;
    const B twice = 2;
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
    d.error =
        boundUp(d.error * (twice * d.fullMagnitude + twiceW + d.error) +
                dSum * (twiceW + B(stepRoundingOf(T())) * (twice * zSum + dSum)) + constantError);
    d.x = nx;
    d.y = ny;
    ++m;
    show(trace, PixelTrace::Event::Step, before, d, c, m - 1, m, count);
}

// Whether the pixel stays on a cycle for ever, of the cyclic reference's period or its own: the
// map is the same at every step, so the proof may start at any.
template <typename T>
bool PixelOrbit::staysOnCycle(const Difference<T>& d, const Constant<T>& c, std::size_t m,
                              OwnPeriod ownPeriod) const {
    const auto z = zOf(reference_, m, T());
    const PointSum pixel{partsOf(T(z.x), d.x), partsOf(T(z.y), d.y),
                         FloatExp(d.error) + FloatExp(errorOf(reference_, m, T()))};
    const PointSum offset{partsOf(c.x, T()), partsOf(c.y, T()), FloatExp(c.error)};
    return fractal::staysOnCycle(reference_, *cycleMap_, pixel, offset, ownPeriod);
}

// After an undecided escape test: F for the next step, a rebase where |Z̃ + δ̃| < |δ̃|, and a
// change of arithmetic where δ has left this one's range.
template <typename T, typename Trace>
std::optional<PixelOrbit::Outcome>
PixelOrbit::rebaseOrSwitch(Difference<T>& d, const Constant<T>& c, const EscapeTest& test,
                           std::size_t& m, std::int64_t& count, Trace& trace) const {
    if constexpr (std::is_same_v<T, FloatExp> || std::is_same_v<T, DoubleDoubleExp>) {
        d.fullMagnitude = fullMagnitude(d, m);
        const auto z = zOf(reference_, m, T());
        if (squaredMagnitude(highOf(T(z.x) + d.x), highOf(T(z.y) + d.y)) <
            squaredMagnitude(highOf(d.x), highOf(d.y)))
            rebase(d, c, m, count, trace);
        keepInRange(d, c, m, count, trace);
        if (d.x.isAbove(kToDoubleExponent) || d.y.isAbove(kToDoubleExponent)) {
            ++count;
            return Outcome::SwitchArithmetic;
        }
    } else {
        double magnitude = test.r + test.rounding;
        // In double-double the reference's low halves add at most 2^-53 of its high ones.
        if constexpr (std::is_same_v<T, DoubleDouble>) {
            const NearPoint& next = reference_.near(m);
            magnitude += kNearestRounding * (std::fabs(next.x) + std::fabs(next.y));
        }
        d.fullMagnitude = valueUp(magnitude) + kSquareFloor;
        if (test.x * test.x + test.y * test.y < test.fx * test.fx + test.fy * test.fy)
            rebase(d, c, m, count, trace);
        if constexpr (std::is_same_v<T, double>) {
            if (std::fabs(d.x) + std::fabs(d.y) < kToFloatExp) {
                ++count;
                return Outcome::SwitchArithmetic;
            }
        } else if (std::fabs(d.x.hi) + std::fabs(d.y.hi) < kToFloatExp) {
            ++count;
            return Outcome::SwitchArithmetic;
        }
    }
    return std::nullopt;
}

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
    const std::size_t last = reference_.size() - 1;
    // What every step adds to the bound whatever δ is: δc's error and rounding.
    const Bound<T> constantError =
        c.error + Bound<T>(stepRoundingOf(T())) * c.sum + underflowOf(T());
    SkipWait wait;
    const bool cyclic = reference_.cyclic();
    const bool guesses = reference_.precision() <= kMostBitsForGuesses;
    std::int64_t nextCapture = count + (cyclic    ? kPeriodsBeforeCapture * reference_.period()
                                        : guesses ? kStepsBeforeGuessedCapture
                                                  : kStepsBeforeOwnCapture);
    for (; count <= maxIter_; ++count) {
        // A cyclic reference's last point is its cycle's first again: the pixel goes on there.
        if (m == last) {
            if (cyclic)
                m = reference_.cycleStart();
            else
                rebase(d, c, m, count, trace);
        }
        if (!trySkip(d, c, tolerance, m, count, wait, trace))
            step(d, c, constantError, m, count, trace);
        EscapeTest test = escapeTest(d, m);
        // What doubles cannot decide, double-double may; where the reference passes near the
        // radius, Z_m in MPFR may.
        if constexpr (std::is_same_v<T, DoubleDouble> || std::is_same_v<T, DoubleDoubleExp>)
            if (test.decision == Decision::Unsure)
                test.decision = preciseDecision(d, m);
        if (test.decision == Decision::Unsure) [[unlikely]]
            test.decision = radiusDecision(d, m);
        if (test.decision == Decision::Escapes)
            return finish(Outcome::Escaped);
        if (test.decision == Decision::Unsure || !(test.error < kMaxPixelError))
            return finish(Outcome::Unsure);
        if (const std::optional<Outcome> outcome = rebaseOrSwitch(d, c, test, m, count, trace))
            return finish(*outcome);
        if (count >= nextCapture) {
            const OwnPeriod own = count >= kStepsBeforeOwnCapture ? OwnPeriod::FromMpfr
                                  : count >= kStepsBeforeGuessedCapture && guesses
                                      ? OwnPeriod::FromDoubles
                                      : OwnPeriod::None;
            if (staysOnCycle(d, c, m, own)) {
                count = neverEscapedCount(maxIter_);
                break;
            }
            nextCapture = count < INT64_MAX / 2 ? 2 * count : INT64_MAX;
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
    const Constant<double> large{small.x.toDouble(), small.y.toDouble(), toDoubleUp(small.error),
                                 valueUp(small.sum.toDouble()) + kOperationUnderflow};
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
            normal = {tiny.x.toDouble(), tiny.y.toDouble(), toDoubleUp(tiny.error),
                      valueUp(tiny.fullMagnitude.toDouble()) + kSquareFloor};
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
    for (const SkipTolerance tolerance : kPreciseTolerances)
        if (const std::optional<std::int64_t> count = preciseTry(offset, tolerance, trace))
            return count;
    return std::nullopt;
}

template <typename Trace>
std::optional<std::int64_t> PixelOrbit::preciseTry(const PixelOffset& offset,
                                                   SkipTolerance tolerance, Trace& trace) const {
    // The offset exactly, but a low half below 2^-1000 of its high half, which is dropped.
    const DoubleDoubleExp x0 = DoubleDoubleExp::fromParts(offset.x, offset.xLow),
                          y0 = DoubleDoubleExp::fromParts(offset.y, offset.yLow);
    const FloatExp tinyError =
        valueUp(offset.preciseError + FloatExp(0x1p-1000) * (abs(offset.x) + abs(offset.y)));
    // In double-double each of the four halves may lose its subnormal bits.
    const DoubleDouble x1 = x0.toDoubleDouble(), y1 = y0.toDoubleDouble();
    const double error = toDoubleUp(tinyError) + kOperationUnderflow;
    // Mandelbrot: δc is the offset, δ starts at 0; Julia: δ starts at the offset.
    const Constant<DoubleDoubleExp> small =
        julia_ ? Constant<DoubleDoubleExp>{}
               : Constant<DoubleDoubleExp>{x0, y0, tinyError, sumUp(x0, y0)};
    const Constant<DoubleDouble> large =
        julia_ ? Constant<DoubleDouble>{}
               : Constant<DoubleDouble>{x1, y1, error, sumUp(x1, y1) + kDoubleFlush};
    Difference<DoubleDoubleExp> tiny{};
    Difference<DoubleDouble> normal{};
    if (julia_) {
        tiny = {x0, y0, tinyError, 0};
        normal = {x1, y1, error, 0};
    }
    // Below the doubles' range the steps start with an exponent of their own.
    bool precise = std::fabs(x1.hi) + std::fabs(y1.hi) > kToFloatExp;
    if (precise) {
        normal.fullMagnitude = fullMagnitude(normal, 0);
        show(trace, PixelTrace::Event::Start, normal, normal, large, 0, 0, 0);
    } else {
        tiny.fullMagnitude = fullMagnitude(tiny, 0);
        show(trace, PixelTrace::Event::Start, tiny, tiny, small, 0, 0, 0);
    }
    std::size_t m = 0;
    std::int64_t count = 0;
    for (;; precise = !precise) {
        Outcome outcome;
        if (precise) {
            outcome = steps(normal, large, tolerance, m, count, trace);
            // exact: δ below 2^-450 scales up
            tiny = {normal.x, normal.y, normal.error, normal.fullMagnitude};
            if (outcome == Outcome::SwitchArithmetic)
                show(trace, PixelTrace::Event::Switch, tiny, tiny, small, m, m, count);
        } else {
            outcome = steps(tiny, small, tolerance, m, count, trace);
            // each low half may round in the subnormals
            normal = {tiny.x.toDoubleDouble(), tiny.y.toDoubleDouble(),
                      toDoubleUp(tiny.error) + kOperationUnderflow,
                      valueUp(tiny.fullMagnitude.toDouble()) + kSquareFloor};
            if (outcome == Outcome::SwitchArithmetic)
                show(trace, PixelTrace::Event::Switch, normal, normal, large, m, m, count);
        }
        if (outcome == Outcome::Escaped || outcome == Outcome::Stayed)
            return count;
        if (outcome == Outcome::Unsure)
            return std::nullopt;
    }
}

} // namespace fractal
