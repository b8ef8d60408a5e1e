#include "engine/escape.h"

namespace fractal {

Orbit startOrbit(const RenderInputs& in, double x, double y) {
    if (in.type == kMandelbrot)
        return {0.0, 0.0, x, y};
    return {x, y, in.jx, in.jy};
}

EscapeTest escapeTest(const RenderInputs& in) {
    if (in.type == kMandelbrot)
        return {0.0, 0.0, 4};
    return {in.jx, in.jy, 4 + Extended(in.jr)};
}

std::int64_t escapeCount(Orbit z, const EscapeTest& test, int maxIter) {
    std::int64_t count = 0;
    while (count <= maxIter && !escapes(z, test))
        ++count;
    return count;
}

TColor colorValue(std::int64_t count, int maxIter) {
    if (maxIter == 0)
        throw Error(count == 0 ? kInvalidOperation : kDivisionByZero);
    const Extended value = (1 - Extended(count) / maxIter) * 65535;
    return static_cast<TColor>(roundEven(value));
}

int progressValue(int i, int j, PictureSize size) {
    const Extended done = Extended(size.height) * i + j;
    return static_cast<int>(roundEven(done * 100 / (Extended(size.width) * size.height)));
}

double juliaRadius(double jx, double jy) {
    return storeDouble(std::sqrt(Extended(jx) * jx + Extended(jy) * jy));
}

} // namespace fractal
