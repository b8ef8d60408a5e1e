#include "tests/engine/reference_render.h"

#include <bit>
#include <cfloat>
#include <cstdint>

namespace reference {

namespace {

// Binary128: GCC's software type on x86-64, long double itself on arm64.
#if defined(__x86_64__)
using Quad = __float128;
#else
using Quad = long double;
static_assert(sizeof(Quad) == 16 && LDBL_MANT_DIG == 113, "binary128 long double");
#endif

// Rounds a binary128 value to the 64-bit mantissa of an x87 register, ties to even: its 112-bit
// fraction loses 49 bits, and a carry moves into the exponent as it should.
Quad x87(Quad value) {
    using Bits = unsigned __int128;
    auto bits = std::bit_cast<Bits>(value);
    constexpr int kDropped = 112 - 63;
    const Bits half = Bits{1} << (kDropped - 1);
    const Bits rest = bits & ((half << 1) - 1);
    bits -= rest;
    if (rest > half || (rest == half && (bits >> kDropped & 1)))
        bits += half << 1;
    return std::bit_cast<Quad>(bits);
}

Quad sub(Quad a, Quad b) {
    return x87(a - b);
}
Quad add(Quad a, Quad b) {
    return x87(a + b);
}
Quad mul(Quad a, Quad b) {
    return x87(a * b);
}
Quad div(Quad a, Quad b) {
    return x87(a / b);
}

// Round to nearest, ties to even, by looking at the fraction.
std::int64_t nearestEven(Quad value) {
    auto n = static_cast<std::int64_t>(value); // towards zero
    if (Quad(n) > value)
        --n; // the floor
    const Quad fraction = value - Quad(n);
    if (fraction > Quad(0.5) || (fraction == Quad(0.5) && n % 2 != 0))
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
    const Quad bound = mandelbrot ? Quad(4) : add(4, in.jr);

    std::int64_t count = 0;
    if (in.maxIter >= 0) {
        for (; count <= in.maxIter; ++count) {
            const double nx = static_cast<double>(add(sub(mul(zx, zx), mul(zy, zy)), cx));
            const double ny = static_cast<double>(add(mul(mul(2, zy), zx), cy));
            const Quad dx = sub(nx, ox);
            const Quad dy = sub(ny, oy);
            if (add(mul(dx, dx), mul(dy, dy)) > bound)
                break;
            zx = nx;
            zy = ny;
        }
    }
    const Quad value = mul(sub(1, div(Quad(count), in.maxIter)), 65535);
    return static_cast<fractal::TColor>(nearestEven(value));
}

int progress(int i, int j) {
    return static_cast<int>(nearestEven(div(div(400 * i + j, 4), 500)));
}

} // namespace reference
