#pragma once

#include "engine/extended.h"
#include "engine/view.h"

#include <cstdint>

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
struct EscapeTest {
    double ox;
    double oy;
    Extended bound;
};

// The inputs of a pass from what the user chose, with the origin's modulus, which raises
// "Floating point overflow" for a huge origin, here as the window computes it.
RenderInputs renderInputs(int type, int maxIter, double jx, double jy);

Orbit startOrbit(const RenderInputs& in, double x, double y);
EscapeTest escapeTest(const RenderInputs& in);

enum class Step { Stays, Escapes, Overflows };

// The value itself, hidden from the optimiser: GCC would otherwise widen a loop-invariant
// double to an 80-bit spill slot, and loading that every step costs more than the subtraction.
inline double opaque(double value) {
    asm("" : "+m"(value));
    return value;
}

// The escape test of a point, in extended arithmetic as every step takes it.
inline bool outside(double zx, double zy, const EscapeTest& test) {
    const Extended dx = Extended(zx) - opaque(test.ox);
    const Extended dy = Extended(zy) - opaque(test.oy);
    return !(dx * dx + dy * dy <= test.bound);
}

// One step z -> z^2 + c in extended arithmetic, each component rounded to double as it is
// stored. Every path through the engine steps through here. An overflow leaves a component
// infinite.
inline void advance(Orbit& z) {
    // Each component goes straight to its own double: copying the pair afterwards as one
    // 16-byte block would defeat store forwarding and stall the next step.
    const Extended x = z.zx;
    const Extended y = z.zy;
    z.zx = static_cast<double>((x * x - y * y) + z.cx);
    z.zy = static_cast<double>((2 * y) * x + z.cy);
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

// round((400 i + j) / 4 / 500), ties to even: 0 at the first pixel, 100 at the last. For other
// sizes the same fraction of the pass, (H i + j) * 100 / (W H), which is the same quotient.
int progressValue(int i, int j, PictureSize size = {});

// sqrt(jx^2 + jy^2) rounded to double; raises overflow for a huge origin.
double juliaRadius(double jx, double jy);

} // namespace fractal
