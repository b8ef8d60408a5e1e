#pragma once

#include "deep/big_float.h"
#include "deep/float_exp.h"

#include <cstddef>

namespace fractal {

// A point of a Mandelbrot reference orbit kept in MPFR where it passes near the escape radius:
// there a pixel beside it may lie nearer the radius than the doubles hold Z_m, and its escape
// test needs Z_m whole (exactSide).
struct RadiusPoint {
    std::size_t m;
    BigFloat x;
    BigFloat y;
    FloatExp drift; // at least |Z_m - (x, y)|, from the exact orbit of the reference's start
};

// Within this of the radius 2 in doubles, a reference point is kept; at most so many of them.
inline constexpr double kRadiusNearness = 0x1p-16;
inline constexpr std::size_t kMaxRadiusPoints = 1024;

enum class RadiusSide { Outside, Inside, Unsure };

// Where z = Z_m + δ lies against |z| = 2, for the exact δ within error of (dx + dxLow,
// dy + dyLow): Outside when |z| > 2 for certain, Inside when |z| <= 2 for certain. s, the sum
// rounded in MPFR, lies within error + drift + its rounding of z; the squares of |s| and of
// 2 ± that distance are compared, each rounded away from the side it would prove.
RadiusSide radiusSide(const RadiusPoint& point, FloatExp dx, FloatExp dy, FloatExp dxLow,
                      FloatExp dyLow, FloatExp error);

} // namespace fractal
