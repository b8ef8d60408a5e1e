#include "tests/engine/reference_render.h"

#include <cmath>
#include <cstdint>

namespace reference {

namespace {

using Quad = __float128;

// Rounds a binary128 value to the 64-bit mantissa of an x87 register.
long double x87(Quad value) {
    return static_cast<long double>(value);
}

Quad q(long double value) {
    return value;
}

long double sub(long double a, long double b) {
    return x87(q(a) - q(b));
}
long double add(long double a, long double b) {
    return x87(q(a) + q(b));
}
long double mul(long double a, long double b) {
    return x87(q(a) * q(b));
}
long double div(long double a, long double b) {
    return x87(q(a) / q(b));
}

// Round to nearest, ties to even, by looking at the fraction.
std::int64_t nearestEven(long double value) {
    const long double whole = std::floor(value);
    const long double fraction = value - whole;
    auto n = static_cast<std::int64_t>(whole);
    if (fraction > 0.5L || (fraction == 0.5L && n % 2 != 0))
        ++n;
    return n;
}

double coordinate(double low, double high, int index, int steps) {
    return static_cast<double>(add(low, div(mul(sub(high, low), index), steps)));
}

} // namespace

fractal::TColor color(const fractal::View& view, const fractal::RenderInputs& in, int i, int j) {
    const double x = coordinate(view.xmin, view.xmax, i, 500);
    const double y = coordinate(view.ymin, view.ymax, j, 400);
    const bool mandelbrot = in.type == 0;
    double zx = mandelbrot ? 0.0 : x;
    double zy = mandelbrot ? 0.0 : y;
    const double cx = mandelbrot ? x : in.jx;
    const double cy = mandelbrot ? y : in.jy;
    const double ox = mandelbrot ? 0.0 : in.jx;
    const double oy = mandelbrot ? 0.0 : in.jy;
    const long double bound = mandelbrot ? 4.0L : add(4, in.jr);

    std::int64_t count = 0;
    if (in.maxIter >= 0) {
        for (; count <= in.maxIter; ++count) {
            const double nx = static_cast<double>(add(sub(mul(zx, zx), mul(zy, zy)), cx));
            const double ny = static_cast<double>(add(mul(mul(2, zy), zx), cy));
            const long double dx = sub(nx, ox);
            const long double dy = sub(ny, oy);
            if (add(mul(dx, dx), mul(dy, dy)) > bound)
                break;
            zx = nx;
            zy = ny;
        }
    }
    const long double value = mul(sub(1, div(count, in.maxIter)), 65535);
    return static_cast<fractal::TColor>(nearestEven(value));
}

int progress(int i, int j) {
    return static_cast<int>(nearestEven(div(div(400 * i + j, 4), 500)));
}

} // namespace reference
