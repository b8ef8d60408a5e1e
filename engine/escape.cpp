/*
 * Prepares a pass's inputs and starting orbits, and counts a single pixel by stepping its orbit
 * until it escapes or the limit is passed; an overflow on the way throws instead of giving a
 * count.
 */
#include "engine/escape.h"

namespace fractal {

RenderInputs renderInputs(int type, int maxIter, double jx, double jy) {
    return {type, maxIter, jx, jy, juliaRadius(jx, jy)};
}

Orbit startOrbit(const RenderInputs& in, double x, double y) {
    if (in.type == kMandelbrot)
        return {0.0, 0.0, x, y};
    return {x, y, in.jx, in.jy};
}

std::int64_t escapeCount(Orbit z, const EscapeTest& test, int maxIter) {
    std::int64_t count = 0;
    while (count <= maxIter && !escapes(z, test))
        ++count;
    return count;
}

std::int64_t pixelCount(const View& view, const RenderInputs& in, const EscapeTest& test, int i,
                        int j, PictureSize size) {
    const Point p = pixelPoint(view, i, j, size);
    return escapeCount(startOrbit(in, p.x, p.y), test, in.maxIter);
}

int progressValue(int i, int j, PictureSize size) {
    // Extended from the first product on, so large sizes don't overflow int. At 500 by 400, pixel
    // (250, 0) gives 100000 * 100 / 200000 = 50.
    const Extended done = Extended(size.height) * i + j;
    return static_cast<int>(roundEven(done * 100 / (Extended(size.width) * size.height)));
}

double juliaRadius(double jx, double jy) {
    return storeDouble(squareRoot(Extended(jx) * jx + Extended(jy) * jy));
}

} // namespace fractal
