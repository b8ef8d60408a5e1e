#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "deep/float_exp.h"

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
// At high MaxIter the orbit takes seconds: tick is called every kTickSteps steps, for a progress
// display, and may throw to stop it.
class ReferenceOrbit {
  public:
    ReferenceOrbit(const DeepView& view, const DeepInputs& in, mpfr_prec_t precision,
                   const std::function<void()>& tick = {});

    std::size_t size() const { return near_.size(); }
    const NearPoint& near(std::size_t n) const { return near_[n]; }
    const TinyPoint& tiny(std::size_t n) const { return tiny_[n]; }
    const PrecisePoint& precise(std::size_t n) const { return precise_[n]; }
    const mpq_class& startX() const { return startX_; }
    const mpq_class& startY() const { return startY_; }
    mpfr_prec_t precision() const { return precision_; }

    // The start of the orbit at this precision over the view: its centre, rounded.
    static mpq_class startX(const DeepView& view, mpfr_prec_t precision);
    static mpq_class startY(const DeepView& view, mpfr_prec_t precision);

    static constexpr double kMaxReferenceError = 0x1p-40;
    static constexpr std::int64_t kTickSteps = 256;

  private:
    void iterate(const DeepInputs& in, const std::function<void()>& tick);
    void append(const NearPoint& near, const TinyPoint& tiny, const PrecisePoint& precise,
                std::int64_t neededPoints);

    mpfr_prec_t precision_;
    mpq_class startX_;
    mpq_class startY_;
    std::vector<NearPoint> near_;
    std::vector<TinyPoint> tiny_;
    std::vector<PrecisePoint> precise_;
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
