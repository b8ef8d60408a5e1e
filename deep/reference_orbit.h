#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "deep/float_exp.h"
#include "deep/interior_proof.h"
#include "deep/radius_points.h"

#include <gmpxx.h>
#include <mpfr.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace fractal {

// One point Z_n of the reference orbit, rounded, with a bound on how far it may lie from the
// exact orbit of the reference's start. Doubles for differences within their range; FloatExp,
// never flushed to 0, for the differences below it, which an orbit passing near 0 needs whole.
// Kept apart, so that the steps in doubles read as little memory as they can.
struct NearPoint {
    double x;
    double y;
    double error; // |Z_n - (x, y)|, rounded up, at least 2^-1070
};

// The low halves of Z_n as double-doubles, for the pixels that need more than doubles.
struct PrecisePoint {
    double xLow;
    double yLow;
    double error; // |Z_n - (x + xLow, y + yLow)|, rounded up, at least 2^-1070
};

// The low halves of Z_n with an exponent of their own, for the few points below the doubles'
// reach (|Z_n| < kTinyPreciseBelow, near the orbit's returns to 0), where the double-double
// halves fall short of even 53 bits.
struct TinyPrecisePoint {
    FloatExp xLow;
    FloatExp yLow;
    FloatExp error; // |Z_n - (tiny.x + xLow, tiny.y + yLow)|, rounded up
};

struct TinyPoint {
    FloatExp x;
    FloatExp y;
    FloatExp error; // |Z_n - (x, y)|, and the rounding of fromStart
    // Julia only: Z_n - Z_0 from the MPFR values, for rebasing to the start.
    FloatExp fromStartX;
    FloatExp fromStartY;
};

// The orbit of the view's centre, iterated in MPFR at `precision` and kept in doubles. The
// start is the centre rounded to that precision, an exact dyadic number; pixels are differences
// from it. Mandelbrot: Z_0 = 0 with c the start; Julia: Z_0 = the start with c the exact origin.
//
// Each point carries a bound on its distance from the exact orbit: the MPFR rounding of every
// step, carried through the squaring (W' = W (2|Z| + W) + the step's rounding), plus the rounding
// to double. The orbit ends after maxIter + 1 steps, once it has escaped far, or once that bound
// passes kMaxReferenceError; a pixel that outlives it starts again from Z_0 (see PixelOrbit).
//
// An orbit that settles on an attracting cycle keeps one period of it past its pre-period (for
// Julia, the cycle every point of the filled set's interior tends to): once InteriorProof
// proves, from Z_n, that the exact orbit stays in p disks for ever, the points n to n + p - 1
// are the disks' centres and their errors the disks' radii, which hold the exact Z_{n+k+jp} for
// every j, and point n + p, the last, is point n again. A
// pixel at the last point goes on from point n, the same point, instead of rebasing. Cycles are
// looked for at steps 2^k from kFirstCycleTry on.
//
// At high MaxIter the orbit takes seconds: tick is called every kTickSteps steps, for a progress
// display, and may throw to stop it. With a point limit, an orbit that would keep more points
// ends there, not held: it serves no pixel, but says that it does not fit.
class ReferenceOrbit {
  public:
    static constexpr std::int64_t kNoPointLimit = INT64_MAX;

    // Told on the orbit's thread, every kTickSteps steps, how many of its first points no later
    // step moves or changes (all but the last, which a cycle's points may replace), while it is
    // made: their storage is reserved for the whole orbit beforehand, so that another thread may
    // read those points meanwhile. Only where the memory allows that; otherwise never told. Told
    // 0 when the orbit fails (a stop, its memory): once that call returns, nothing may read its
    // points, which go with it.
    using SettledPoints = std::function<void(const ReferenceOrbit& orbit, std::size_t points)>;

    ReferenceOrbit(const DeepView& view, const DeepInputs& in, mpfr_prec_t precision,
                   const std::function<void()>& tick = {}, std::int64_t pointLimit = kNoPointLimit,
                   SettledPoints settled = {});
    // The orbit of the point (x, y), rounded to that precision, in place of the view's centre.
    ReferenceOrbit(const mpq_class& x, const mpq_class& y, const DeepInputs& in,
                   mpfr_prec_t precision, const std::function<void()>& tick = {},
                   std::int64_t pointLimit = kNoPointLimit, SettledPoints settled = {});

    std::size_t size() const { return near_.size(); }
    // Where a cyclic orbit goes on from its last point, the same point; and its period, or 0.
    std::size_t cycleStart() const { return cycleStart_; }
    std::int64_t period() const { return period_; }
    bool cyclic() const { return period_ > 0; }
    // The point of the step after point m's, on a cyclic orbit.
    std::size_t next(std::size_t m) const { return m + 1 < near_.size() ? m + 1 : cycleStart_ + 1; }
    // False when it ended at its point limit.
    bool held() const { return held_; }
    const NearPoint& near(std::size_t n) const { return near_[n]; }
    const TinyPoint& tiny(std::size_t n) const { return tiny_[n]; }
    const PrecisePoint& precise(std::size_t n) const { return precise_[n]; }
    // Z_m in MPFR where it lies near the escape radius (Mandelbrot), or nothing.
    const RadiusPoint* radiusPoint(std::size_t m) const;
    // For a point whose |x| + |y| in doubles lies below kTinyPreciseBelow.
    const TinyPrecisePoint& tinyPrecise(std::size_t n) const;
    const mpq_class& startX() const { return startX_; }
    const mpq_class& startY() const { return startY_; }
    mpfr_prec_t precision() const { return precision_; }

    // The start of the orbit at this precision over the view: its centre, rounded.
    static mpq_class startX(const DeepView& view, mpfr_prec_t precision);
    static mpq_class startY(const DeepView& view, mpfr_prec_t precision);

    static constexpr double kMaxReferenceError = 0x1p-40;
    static constexpr std::int64_t kTickSteps = 256;
    static constexpr std::int64_t kFirstCycleTry = 1024;
    static constexpr double kTinyPreciseBelow = 0x1p-900;

  private:
    void iterate(const DeepInputs& in, const std::function<void()>& tick);
    void append(const NearPoint& near, const TinyPoint& tiny, const PrecisePoint& precise,
                std::int64_t neededPoints);
    // Keeps Z's low halves with an exponent for the point just appended, if it lies below the
    // doubles' reach.
    void keepTinyPrecise(const NearPoint& near, const TinyPoint& tiny, mpfr_srcptr zx,
                         mpfr_srcptr zy, FloatExp drift, BigFloat& t, BigFloat& u);
    void keepNearRadius(std::size_t m, const NearPoint& near, const BigFloat& zx,
                        const BigFloat& zy, FloatExp drift);
    std::int64_t nearReturn() const;
    bool settleOnCycle(mpfr_srcptr zx, mpfr_srcptr zy, const InteriorProof::Disk& c,
                       mag_srcptr bound, mpfr_srcptr startX, mpfr_srcptr startY, FloatExp drift,
                       std::int64_t neededPoints);

    mpfr_prec_t precision_;
    std::int64_t pointLimit_;
    SettledPoints settled_; // while the orbit is made, if its storage was reserved whole
    std::size_t cycleStart_ = 0;
    std::int64_t period_ = 0;
    bool held_ = true;
    mpq_class startX_;
    mpq_class startY_;
    std::vector<NearPoint> near_;
    std::vector<TinyPoint> tiny_;
    std::vector<PrecisePoint> precise_;
    std::vector<RadiusPoint> radiusPoints_;  // by m
    std::vector<std::size_t> tinyPreciseAt_; // ascending
    std::vector<TinyPrecisePoint> tinyPrecise_;
};

// Where a pixel has escaped: |z - c̃| past the radius, with c̃ the Julia origin rounded to doubles
// (0 for Mandelbrot) and the radius enclosed in [radiusLow, radiusHigh]: exactly 2 for
// Mandelbrot, sqrt(4 + |c|) for Julia.
struct EscapeCircle {
    double originX = 0;
    double originY = 0;
    double originError = 0; // |c - c̃|, from above
    double radiusLow = 2;
    double radiusHigh = 2;
};
EscapeCircle escapeCircle(const DeepInputs& in);

} // namespace fractal
