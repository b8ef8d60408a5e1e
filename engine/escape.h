#pragma once

#include "engine/double_step.h"
#include "engine/extended.h"
#include "engine/view.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace fractal {

// What one pass computes besides the view.
struct RenderInputs {
    int type = 0;     // 0 Mandelbrot, anything else Julia
    int maxIter = 30; // as typed: 0 and negative values are allowed
    double jx = -0.5; // Julia origin
    double jy = 0.5;
    double jr = 0.0; // juliaRadius(jx, jy), stored by the caller before the pass
};

// The state of one orbit: z moves, c stays.
struct Orbit {
    double zx;
    double zy;
    double cx;
    double cy;
};

// A point escapes when (zx - ox)^2 + (zy - oy)^2 > bound. For Mandelbrot the centre is 0 and the
// bound 4; for Julia the centre is c, so the left side is the previous z squared, against 4 + jr.
// Real is the extended arithmetic that computes it.
template <typename Real> struct EscapeTestIn {
    EscapeTestIn() = default; // Mandelbrot's
    EscapeTestIn(double ox, double oy, Real bound)
        : ox(ox), oy(oy), bound(bound), surelyInside(static_cast<double>(bound) * (1 - kSlack)),
          surelyOutside(static_cast<double>(bound) * (1 + kSlack)) {}

    double ox = 0;
    double oy = 0;
    Real bound = 4;
    // The sure bounds of the first look in double arithmetic (engine/double_step.h): only
    // points within 2^-40 of the bound need the extended sum.
    static constexpr double kSlack = 0x1p-40;
    double surelyInside = 4 * (1 - kSlack);
    double surelyOutside = 4 * (1 + kSlack);
};
using EscapeTest = EscapeTestIn<Extended>;

template <typename Real> EscapeTestIn<Real> escapeTestIn(const RenderInputs& in) {
    if (in.type == kMandelbrot)
        return {0.0, 0.0, Real(4)};
    return {in.jx, in.jy, Real(4) + Real(in.jr)};
}

// The inputs of a pass from what the user chose, with the origin's modulus, which raises
// "Floating point overflow" for a huge origin, here as the window computes it. The origin is the
// window's first one unless given.
RenderInputs renderInputs(int type, int maxIter, double jx = -0.5, double jy = 0.5);

Orbit startOrbit(const RenderInputs& in, double x, double y);

inline EscapeTest escapeTest(const RenderInputs& in) {
    return escapeTestIn<Extended>(in);
}

enum class Step { Stays, Escapes, Overflows };

// The value itself, hidden from the optimiser: GCC would otherwise widen a loop-invariant
// double to an 80-bit spill slot, and loading that every step costs more than the subtraction.
inline double opaque(double value) {
    asm("" : "+m"(value));
    return value;
}

// The escape test of a point, in extended arithmetic as every step takes it.
template <typename Real> bool outsideIn(double zx, double zy, const EscapeTestIn<Real>& test) {
    if constexpr (!std::is_same_v<Real, long double>) {
        // Software arithmetic is slow: a first look in double arithmetic settles every point
        // but those near the bound (and NaNs).
        const double sum = squaredDistance<ScalarUnit>(zx, zy, test.ox, test.oy);
        const SureBounds<ScalarUnit> bounds{test.surelyInside, test.surelyOutside};
        if (plainlyInside<ScalarUnit>(sum, bounds))
            return false;
        if (plainlyOutside<ScalarUnit>(sum, bounds))
            return true;
    }
    const Real dx = Real(zx) - opaque(test.ox);
    const Real dy = Real(zy) - opaque(test.oy);
    return !(dx * dx + dy * dy <= test.bound);
}

inline bool outside(double zx, double zy, const EscapeTest& test) {
    return outsideIn(zx, zy, test);
}

// One step z -> z^2 + c in extended arithmetic, each component rounded to double as it is
// stored. Every path through the engine steps through here. An overflow leaves a component
// infinite.
template <typename Real> void advanceIn(Orbit& z) {
    if constexpr (!std::is_same_v<Real, long double>) {
        // Software arithmetic is slow: the step in double arithmetic settles almost every
        // component, and the exact one computes the orbits it leaves open.
        const NewPoint<ScalarUnit> next = stepInDoubles(z.zx, z.zy, z.cx, z.cy);
        if (!next.unsure) [[likely]] {
            z.zx = next.zx;
            z.zy = next.zy;
            return;
        }
    }
    // Each component goes straight to its own double: copying the pair afterwards as one
    // 16-byte block would defeat store forwarding and stall the next step.
    const Real x = z.zx;
    const Real y = z.zy;
    z.zx = static_cast<double>((x * x - y * y) + Real(z.cx));
    z.zy = static_cast<double>((Real(2) * y) * x + Real(z.cy));
}

inline void advance(Orbit& z) {
    advanceIn<Extended>(z);
}

// A step, then the escape test on the new z.
inline Step step(Orbit& z, const EscapeTest& test) {
    advance(z);
    if (!outside(z.zx, z.zy, test))
        return Step::Stays;
    // An overflowed component is infinite, so it always lands here, off the hot path.
    return std::isinf(z.zx) || std::isinf(z.zy) ? Step::Overflows : Step::Escapes;
}

// The same step for callers that stop at the first error: true when the new point escapes.
inline bool escapes(Orbit& z, const EscapeTest& test) {
    const Step result = step(z, test);
    if (result == Step::Overflows) [[unlikely]]
        throw Error(kOverflow);
    return result == Step::Escapes;
}

// Steps taken before escape, at most maxIter + 1 (which means the point stayed). A negative
// maxIter takes no step and gives 0. Wide enough for maxIter = INT32_MAX.
std::int64_t escapeCount(Orbit z, const EscapeTest& test, int maxIter);

// The plain loop's count of pixel (i, j): the definition every faster path is held to.
std::int64_t pixelCount(const View& view, const RenderInputs& in, const EscapeTest& test, int i,
                        int j, PictureSize size = {});

// round((400 i + j) / 4 / 500), ties to even: 0 at the first pixel, 100 at the last. For other
// sizes the same fraction of the pass, (H i + j) * 100 / (W H), which is the same quotient.
int progressValue(int i, int j, PictureSize size = {});

// sqrt(jx^2 + jy^2) rounded to double; raises overflow for a huge origin.
double juliaRadius(double jx, double jy);

} // namespace fractal
