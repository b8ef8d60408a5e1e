#pragma once

#include "extended.h"
#include "view.h"

#include <cstdint>

namespace fractal {

// A platform colour: red in bits 0-7, green 8-15, blue 16-23 when non-negative; a negative value
// names a system colour by its low byte.
using TColor = std::int32_t;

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

Orbit startOrbit(const RenderInputs& in, double x, double y);
EscapeTest escapeTest(const RenderInputs& in);

enum class Step { Stays, Escapes, Overflows };

// One step z -> z^2 + c in extended arithmetic, each component rounded to double as it is
// stored, then the escape test. z moves only when the new point stays. Every path through the
// engine steps through here.
inline Step step(Orbit& z, const EscapeTest& test) {
    const double zx = static_cast<double>((Extended(z.zx) * z.zx - Extended(z.zy) * z.zy) + z.cx);
    const double zy = static_cast<double>((2 * Extended(z.zy)) * z.zx + z.cy);
    if (std::isinf(zx) || std::isinf(zy)) [[unlikely]]
        return Step::Overflows;
    const Extended dx = Extended(zx) - test.ox;
    const Extended dy = Extended(zy) - test.oy;
    if (dx * dx + dy * dy > test.bound)
        return Step::Escapes;
    z.zx = zx;
    z.zy = zy;
    return Step::Stays;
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

// round((1 - count / maxIter) * 65535), ties to even; maxIter 0 raises the division error.
TColor colorValue(std::int64_t count, int maxIter);

// round((400 i + j) / 4 / 500), ties to even: 0 at the first pixel, 100 at the last. For other
// sizes the same fraction of the pass, (H i + j) * 100 / (W H), which is the same quotient.
int progressValue(int i, int j, PictureSize size = {});

// sqrt(jx^2 + jy^2) rounded to double; raises overflow for a huge origin.
double juliaRadius(double jx, double jy);

} // namespace fractal
