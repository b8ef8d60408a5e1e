#pragma once

#include "deep/bla_table.h"
#include "deep/cycle_capture.h"
#include "deep/deep_inputs.h"
#include "deep/double_double.h"
#include "deep/double_double_exp.h"
#include "deep/float_exp.h"
#include "deep/reference_orbit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

namespace fractal {

// Where a pixel starts relative to the reference's start, rounded, with a bound on the rounding.
struct PixelOffset {
    FloatExp x;
    FloatExp y;
    FloatExp error;
    FloatExp xLow = 0; // the rest of the offset, for the double-double steps
    FloatExp yLow = 0;
    FloatExp preciseError = 0; // |offset - (x + xLow, y + yLow)|
};

// The rounded offset of an exact coordinate from the reference's start, and its rounding error.
struct AxisOffset {
    FloatExp value;
    FloatExp error;
    FloatExp low = 0;
    FloatExp preciseError = 0;
};
AxisOffset axisOffset(const mpq_class& coordinate, const mpq_class& start);

// The arithmetic of a pixel's bound: the steps' own, but doubles for the double-double steps,
// where the bound needs no more than doubles hold, and FloatExp for double-double with an
// exponent.
template <typename T>
using PixelBound =
    std::conditional_t<std::is_same_v<T, DoubleDouble>, double,
                       std::conditional_t<std::is_same_v<T, DoubleDoubleExp>, FloatExp, T>>;

// The escape bound as the escape tests in double-double take it: z is measured from the origin
// (0 for Mandelbrot, c for Julia), within originError of it, against the square of the radius,
// within squaredError of 4 (Mandelbrot, exactly) or 4 + |c|, and radiusHigh at least the radius.
struct PreciseCircle {
    DoubleDouble originX;
    DoubleDouble originY;
    double originError = 0;
    DoubleDouble squared = 4;
    double squaredError = 0;
    double radiusHigh = 2;
};
PreciseCircle preciseCircle(const DeepInputs& in);

// δ̃ and the bound E on its distance from the exact δ, in the arithmetic of the steps.
template <typename T> struct PixelDifference {
    T x;
    T y;
    PixelBound<T> error;
    PixelBound<T> fullMagnitude; // at least |Z̃_m + δ̃|, the pixel's z as the step takes it
};

// δc (Mandelbrot) with its error and size, in the arithmetic of the steps.
template <typename T> struct PixelConstant {
    T x;
    T y;
    PixelBound<T> error;
    PixelBound<T> sum; // at least |x| + |y|
};

// Sees every change of a pixel's state, for the tests that follow δ exactly beside it. The steps
// are compiled once with a trace and once without, so an untraced count pays nothing for it.
class PixelTrace {
  public:
    enum class Event {
        Start,   // before the first step in this arithmetic, from the pixel's offset
        Step,    // one step from mBefore
        Skip,    // a node's steps from mBefore
        Rebase,  // back to the start from mBefore
        Switch,  // the same difference taken into this arithmetic
        Escaped, // the escape test counts at m: the pixel escapes
        Unsure,  // the escape test cannot decide at m, or the bound has grown too large
        Stayed,  // MaxIter reached
        Flush,   // FloatExp or double-double with an exponent: a part of δ below its range as 0
    };
    template <typename T> struct Seen {
        Event event;
        const PixelDifference<T>& before; // the after of the last event, for Step, Skip, Rebase
        const PixelDifference<T>& after;
        const PixelConstant<T>& constant;
        std::size_t mBefore;
        std::size_t m;
        std::int64_t count;
        const BlaNodeIn<T>* node; // Skip only
    };
    virtual ~PixelTrace() = default;
    virtual void seen(const Seen<double>& seen) = 0;
    virtual void seen(const Seen<FloatExp>& seen) = 0;
    virtual void seen(const Seen<DoubleDouble>& seen) = 0;
    virtual void seen(const Seen<DoubleDoubleExp>& seen) = 0;
};

// A pixel's orbit as the reference's plus a small difference δ: z_n = Z_m + δ with
// δ' = 2 Z_m δ + δ² + δc (Mandelbrot; Julia has no δc). δ is a FloatExp while it lies far below
// the doubles' range and a double once it is past 2^-400, back to FloatExp below 2^-450; the
// same step body serves both. A pixel whose bound outgrows doubles is taken again in
// double-double arithmetic, from a double-double reference, before it is left to the proof in
// ball arithmetic (deep/proven_iteration); there δ is double-double with an exponent of its own
// below 2^-450 and double-double past 2^-400, and the escape tests that doubles cannot decide
// are taken in double-double.
//
// Rebasing: when |Z_m + δ| < |δ|, or the reference ends, the pixel starts again from the
// reference's start, δ = z - Z_0, m = 0. A cyclic reference does not end: past its last point
// the pixel goes on from the cycle's start; and now and then, at whatever m, the proof of
// deep/cycle_capture, over the reference's period, may show that it never escapes. The difference
// then stays small against z, which is what keeps its rounding errors small, without guessing at
// glitches.
//
// Alongside δ runs a bound E on its distance from the exact difference, from the exact pixel
// point and the exact reference orbit (within each point's stated error w): deep/README.md
// states that invariant and derives each term of E and each constant once. A
// step's escape test counts only when the exact |z| lies on one side of the bound for certain;
// otherwise the pixel has no count here and is proven in ball arithmetic.
class PixelOrbit {
  public:
    // With tables of approximations, the steps skip where they allow.
    PixelOrbit(const ReferenceOrbit& reference, const DeepInputs& in,
               const BlaTables* bla = nullptr);

    // The pixel's count, or nothing when the bounds cannot decide an escape test; precise when
    // double-double steps settled it.
    struct Count {
        std::optional<std::int64_t> value;
        bool precise = false;
    };
    // With a trace, every change of the pixel's state is shown to it.
    Count count(const PixelOffset& offset, PixelTrace* trace = nullptr) const;

    template <typename T> using Difference = PixelDifference<T>;
    template <typename T> using Constant = PixelConstant<T>;
    template <typename T> using Bound = PixelBound<T>;
    enum class Outcome { Escaped, Stayed, Unsure, SwitchArithmetic };

  private:
    enum class Decision { Stays, Escapes, Unsure };
    // The escape test at Z̃_m + δ̃ in doubles, with what the steps after it use again.
    struct EscapeTest {
        Decision decision;
        double x, y;     // z̃
        double fx, fy;   // δ̃ in doubles
        double r;        // |z̃|, rounded
        double error;    // E in doubles
        double rounding; // ρ
    };
    // When the steps look for a skip next, and how long they wait after a failed look.
    struct SkipWait {
        std::int64_t next = 0;
        std::int64_t length = 1;
    };
    // r is |(x, y)|, rounded.
    Decision escapeDecision(double x, double y, double r, double errorBound) const;
    template <typename T> EscapeTest escapeTest(const Difference<T>& d, std::size_t m) const;
    // For an undecided test: Z_m in MPFR, where the reference keeps it, against the same bound.
    template <typename T> Decision radiusDecision(const Difference<T>& d, std::size_t m) const;
    template <typename T> Decision preciseDecision(const Difference<T>& d, std::size_t m) const;
    template <typename T> Bound<T> fullMagnitude(const Difference<T>& d, std::size_t m) const;
    template <typename T> const BlaTableIn<T>* tableOf() const;
    template <typename Trace> Count countWith(const PixelOffset& offset, Trace& trace) const;
    template <typename T, typename Trace>
    Outcome steps(Difference<T>& d, const Constant<T>& c, SkipTolerance tolerance, std::size_t& m,
                  std::int64_t& count, Trace& trace) const;
    template <typename T, typename Trace>
    void step(Difference<T>& d, const Constant<T>& c, Bound<T> constantError, std::size_t& m,
              std::int64_t count, Trace& trace) const;
    template <typename T, typename Trace>
    bool trySkip(Difference<T>& d, const Constant<T>& c, SkipTolerance tolerance, std::size_t& m,
                 std::int64_t& count, SkipWait& wait, Trace& trace) const;
    template <typename T, typename Trace>
    bool skip(Difference<T>& d, const Constant<T>& c, SkipTolerance tolerance, std::size_t& m,
              std::int64_t& count, Trace& trace) const;
    template <typename T, typename Trace>
    void rebase(Difference<T>& d, const Constant<T>& c, std::size_t& m, std::int64_t count,
                Trace& trace) const;
    template <typename T, typename Trace>
    std::optional<Outcome> rebaseOrSwitch(Difference<T>& d, const Constant<T>& c,
                                          const EscapeTest& test, std::size_t& m,
                                          std::int64_t& count, Trace& trace) const;
    template <typename T>
    bool staysOnCycle(const Difference<T>& d, const Constant<T>& c, std::size_t m,
                      OwnPeriod ownPeriod) const;
    template <typename Trace>
    std::optional<std::int64_t> preciseCount(const PixelOffset& offset, Trace& trace) const;
    template <typename Trace>
    std::optional<std::int64_t> preciseTry(const PixelOffset& offset, SkipTolerance tolerance,
                                           Trace& trace) const;

    const ReferenceOrbit& reference_;
    const BlaTables* bla_;
    bool julia_;
    std::int64_t maxIter_;
    EscapeCircle circle_;
    PreciseCircle preciseCircle_;
    std::unique_ptr<const CycleMap> cycleMap_; // for the proofs that a pixel stays on a cycle
};

} // namespace fractal
