#pragma once

// The x87 step in double arithmetic, where it can vouch for the result: the fast tier, written
// once for every unit of engine/vector_unit.h. Each new component is computed almost exactly, as
// a double-double hi + lo. The x87 unit rounds three or four intermediates to 64 bits on the
// way, which moves the value by less than a known slack, so wherever the exact value lies farther
// than that from the midpoint between two doubles, the x87 result is simply its nearest double.
// The lanes where it may not (cancellation, mostly: a few in a hundred steps) take the exact
// step, the x87 unit's or the portable arithmetic's, one at a time; a vector tier that reproduced
// every 64-bit rounding cost more, for the long chain of dependent operations it waited on.
// The lane kernels take this step a register at a time; the portable arithmetic takes it first,
// one orbit at a time, and computes only what it leaves open.
#include "engine/vector_unit.h"

namespace fractal {

// Each rounding to 64 bits moves a value by at most 2^-64 of it, so the x87 result lies within
// 2^-64 of the sum of the magnitudes it rounded: the slack, bounded from the step's values. The
// double arithmetic that forms the tail, the bound and the interval errs by about 2^-105 of those
// magnitudes; the factor 1 + 2^-20 covers that many times over. 2^-1000 more covers error terms
// lost below the normal range: it leaves every result that small to the exact arithmetic.
inline constexpr double kRounding = 0x1p-64 * (1 + 0x1p-20);
inline constexpr double kTiny = 0x1p-1000;

// A value as hi + lo, hi its nearest double.
template <typename U> struct Pair {
    Real<U> hi;
    Real<U> lo;
};

// a + b = hi + lo exactly, for any a and b.
template <typename U> Pair<U> twoSum(Real<U> a, Real<U> b) {
    const Real<U> s = a + b;
    const Real<U> bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a - b = hi + lo exactly: twoSum of a and -b, with the negation folded into the operations.
template <typename U> Pair<U> twoDifference(Real<U> a, Real<U> b) {
    const Real<U> s = a - b;
    const Real<U> bb = s - a;
    return {s, (a - (s - bb)) - (b + bb)};
}

// a * b = hi + lo exactly while the product stays in the normal range (see the unit's
// productError); an overflowed product leaves lo infinite or NaN.
template <typename U> Pair<U> twoProduct(Real<U> a, Real<U> b) {
    const Real<U> p = a * b;
    return {p, U::productError(a, b, p)};
}

// A component of the new point, and the lanes where the x87 result may differ from it.
template <typename U> struct Component {
    Real<U> value;
    Mask<U> unsure;
};

// The nearest double of an almost exact value hi + lo, where the x87 result lies within slack of
// hi + lo. Rounding is monotonic, so when both ends of the interval round to the same double, so
// does everything in it, the x87 result included, ties and all. A zero is never certain that
// way, its sign being the x87 unit's to decide, except where zy' has only zeros for inputs (every
// orbit on the real axis): the slack is 0 there and hi, the zero IEEE gives by the same sign
// rules, comes out untouched. Anywhere else the slack is at least 2^-1000, so an interval around
// a zero holds doubles of both signs. A NaN anywhere leaves the lane unsure.
template <typename U> Component<U> nearestDouble(Pair<U> value, Real<U> slack) {
    const Real<U> low = value.hi - (slack - value.lo);
    const Real<U> high = value.hi + (value.lo + slack);
    return {low, compare<U, Order::NotEqual>(low, high)};
}

// The slack of a result: 2^-64 of the magnitudes the x87 unit rounds on the way (`rounded`
// times `times`), the result's own included.
template <typename U> Real<U> slackOf(Real<U> rounded, double times, Real<U> result) {
    const Real<U> ofResult = U::mulAdd(magnitude<U>(result), splat<U>(kRounding), splat<U>(kTiny));
    return U::mulAdd(rounded, splat<U>(times * kRounding), ofResult);
}

// zx' = (zx^2 - zy^2) + cx. The x87 unit rounds both squares, their difference and the sum, each
// by at most 2^-64 of the value it rounds: of at most 2 (zx^2 + zy^2) + |zx'| together. The
// result's own magnitude, not cx's, bounds the last rounding, so cancellation narrows the slack.
// A zero zx' is never certain: where every input is a zero (c at the origin, whose orbit stays
// there and ends as a cycle at once) the exact step takes it.
template <typename U> Component<U> newX(Real<U> cx, Pair<U> xx, Pair<U> yy) {
    const Pair<U> difference = twoDifference<U>(xx.hi, yy.hi);
    const Pair<U> sum = twoSum<U>(difference.hi, cx);
    const Real<U> tail = (difference.lo + sum.lo) + (xx.lo - yy.lo);
    return nearestDouble<U>({sum.hi, tail}, slackOf<U>(xx.hi + yy.hi, 2, sum.hi));
}

// zy' = (2 zy) zx + cy: two roundings, of |2 zy zx| + |zy'| together; nothing where zy and cy
// are zeros, so that the real axis stays on the fast tier.
template <typename U> Component<U> newY(Real<U> zx, Real<U> zy, Real<U> cy) {
    const Pair<U> xy = twoProduct<U>(zy + zy, zx);
    const Pair<U> sum = twoSum<U>(xy.hi, cy);
    const Mask<U> onTheAxis = isZero<U>(fromBits<U>(bitsOf<U>(zy) | bitsOf<U>(cy)));
    const Real<U> slack =
        U::select(onTheAxis, Real<U>{}, slackOf<U>(magnitude<U>(xy.hi), 1, sum.hi));
    return nearestDouble<U>({sum.hi, sum.lo + xy.lo}, slack);
}

// A new point, and the lanes where the double arithmetic cannot vouch for it.
template <typename U> struct NewPoint {
    Real<U> zx;
    Real<U> zy;
    Mask<U> unsure;
};

// The squares are the caller's: the escape test around the origin reuses them.
template <typename U>
NewPoint<U> newPoint(Real<U> zx, Real<U> zy, Real<U> cx, Real<U> cy, Pair<U> xx, Pair<U> yy) {
    const Component<U> x = newX<U>(cx, xx, yy);
    const Component<U> y = newY<U>(zx, zy, cy);
    return {x.value, y.value, Mask<U>(x.unsure | y.unsure)};
}

// The escape test needs no exactness away from the bound: a squared distance in double
// arithmetic is within a few parts in 2^53 of the x87 one, so a point whose double distance lies
// below `inside` is inside, above `outside` outside, and only those between (and NaNs) are left
// to the extended sum.
template <typename U> struct SureBounds {
    Real<U> inside;
    Real<U> outside;
};

template <typename U> Real<U> squaredDistance(Real<U> zx, Real<U> zy, Real<U> ox, Real<U> oy) {
    const Real<U> dx = zx - ox, dy = zy - oy;
    return dx * dx + dy * dy;
}

// One comparison clears most points.
template <typename U> Mask<U> plainlyInside(Real<U> distance, const SureBounds<U>& bounds) {
    return compare<U, Order::Less>(distance, bounds.inside);
}

template <typename U> Mask<U> plainlyOutside(Real<U> distance, const SureBounds<U>& bounds) {
    return compare<U, Order::Greater>(distance, bounds.outside);
}

// The step of one orbit in double arithmetic, for the portable arithmetic.
inline NewPoint<ScalarUnit> stepInDoubles(double zx, double zy, double cx, double cy) {
    const Pair<ScalarUnit> xx = twoProduct<ScalarUnit>(zx, zx), yy = twoProduct<ScalarUnit>(zy, zy);
    return newPoint<ScalarUnit>(zx, zy, cx, cy, xx, yy);
}

} // namespace fractal
