#pragma once

// The x87 step in double arithmetic, where it can vouch for the result. Each new component is
// computed almost exactly, as a double-double: the x87 unit rounds three or four intermediates to
// 64 bits on the way, which moves the value by less than a known slack, so wherever the exact
// value lies farther than that from the midpoint between two doubles, the x87 result is simply
// its nearest double. The AVX-512 lanes take this step eight at a time; the portable arithmetic
// takes it first, one orbit at a time, and computes only what it leaves open.
#include <cmath>

namespace fractal {

// Each rounding to 64 bits moves a value by at most 2^-64 of it, so the x87 result lies within
// 2^-64 of the sum of the magnitudes it rounded: the slack, bounded from the step's values. The
// double arithmetic that forms the tail, the bound and the interval errs by about 2^-105 of those
// magnitudes; the factor 1 + 2^-20 covers that many times over. 2^-1000 more covers error terms
// lost below the normal range: it leaves every result that small to the exact arithmetic.
inline constexpr double kRounding = 0x1p-64 * (1 + 0x1p-20);
inline constexpr double kTiny = 0x1p-1000;

// A value as hi + lo, hi its nearest double.
struct DoublePair {
    double hi;
    double lo;
};

// a + b = hi + lo exactly, for any a and b.
inline DoublePair twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a * b = hi + lo exactly (Dekker's product, which needs no fused multiply-add) while no part
// leaves the normal range; below it lo may lose bits under 2^-1074, and past 2^996 it is NaN.
inline DoublePair twoProduct(double a, double b) {
    const auto split = [](double v) {
        const double scaled = 134217729.0 * v; // 2^27 + 1
        const double high = scaled - (scaled - v);
        return DoublePair{high, v - high};
    };
    const DoublePair x = split(a), y = split(b);
    const double p = a * b;
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// The nearest double of hi + lo, where the x87 result lies within slack of it, when both ends of
// the interval round to it (rounding is monotonic, so all between does, the x87 result included,
// ties and all); NaN otherwise. A zero is never sure, its sign being the x87 unit's to decide.
inline double sureNearest(DoublePair value, double slack) {
    const double low = value.hi - (slack - value.lo);
    const double high = value.hi + (value.lo + slack);
    return low == high && low != 0 ? low : NAN;
}

// A new point; a component is NaN where the double arithmetic cannot vouch for it.
struct DoubleStep {
    double zx;
    double zy;
};

// z' = z^2 + c as the x87 step gives it. zx' = (zx^2 - zy^2) + cx: both squares, their difference
// and the sum are rounded, of zx^2 + zy^2 + |zx^2 - zy^2| + |zx'| together; zy' = (2 zy) zx + cy:
// two roundings, of |2 zy zx| + |zy'|. The last rounding is bounded by the result, not by c, so
// cancellation narrows the slack.
inline DoubleStep stepInDoubles(double zx, double zy, double cx, double cy) {
    const DoublePair xx = twoProduct(zx, zx), yy = twoProduct(zy, zy);
    const DoublePair difference = twoSum(xx.hi, -yy.hi);
    const DoublePair sumX = twoSum(difference.hi, cx);
    const double tailX = (difference.lo + sumX.lo) + (xx.lo - yy.lo);
    const double magnitudesX = (xx.hi + yy.hi) + (std::fabs(difference.hi) + std::fabs(sumX.hi));
    const double nextX = sureNearest({sumX.hi, tailX}, magnitudesX * kRounding + kTiny);

    const DoublePair xy = twoProduct(zy + zy, zx);
    const DoublePair sumY = twoSum(xy.hi, cy);
    const double magnitudesY = std::fabs(xy.hi) + std::fabs(sumY.hi);
    const double nextY = sureNearest({sumY.hi, sumY.lo + xy.lo}, magnitudesY * kRounding + kTiny);
    return {nextX, nextY};
}

} // namespace fractal
