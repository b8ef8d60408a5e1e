#pragma once

// The x87 step in AVX-512 double arithmetic. The double-double tier holds a value as an exact sum
// of two doubles. The fast tier computes each new component that way, almost exactly: the x87
// unit rounds three or four intermediates to 64 bits on the way, which moves the value by less
// than a known slack, so wherever the exact value lies farther than that from the midpoint
// between two doubles, the x87 result is simply its nearest double. The few lanes where it may
// not (cancellation, mostly: a few in a hundred steps) take the x87 step itself, one at a time;
// a vector tier that reproduced every 64-bit rounding cost more, for the long chain of dependent
// operations it waited on. The axis tier steps orbits near the real axis.
#include "engine/axis_step.h"
#include "engine/double_step.h"
#include "engine/escape.h"

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#define FRACTAL_AVX512 __attribute__((target("avx512f"), always_inline)) inline

namespace fractal::avx512 {

// The double-double tier: a value as hi + lo, hi its nearest double.
struct Pair {
    __m512d hi;
    __m512d lo;
};

FRACTAL_AVX512 __m512d splat(double value) {
    return _mm512_set1_pd(value);
}

FRACTAL_AVX512 __m512i bitsOf(__m512d v) {
    return _mm512_castpd_si512(v);
}

FRACTAL_AVX512 __mmask8 isZero(__m512d v) {
    return _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_EQ_OQ);
}

FRACTAL_AVX512 __mmask8 below(__m512d a, __m512d b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
}

// a + b = hi + lo exactly, for any a and b.
FRACTAL_AVX512 Pair twoSum(__m512d a, __m512d b) {
    const __m512d s = _mm512_add_pd(a, b);
    const __m512d bb = _mm512_sub_pd(s, a);
    const __m512d error =
        _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb));
    return {s, error};
}

// -v, sign bit and all.
FRACTAL_AVX512 __m512d negated(__m512d v) {
    return _mm512_castsi512_pd(_mm512_xor_si512(bitsOf(v), _mm512_set1_epi64(INT64_MIN)));
}

// a * b = hi + lo exactly while the product stays in the normal range; below it lo may lose
// bits under 2^-1074. An overflowed product leaves lo infinite or NaN.
FRACTAL_AVX512 Pair twoProduct(__m512d a, __m512d b) {
    const __m512d p = _mm512_mul_pd(a, b);
    return {p, _mm512_fmsub_pd(a, b, p)};
}

// The fast tier: the slack of engine/double_step.h, eight lanes at a time.

struct Component {
    __m512d value;
    __mmask8 unsure;
};

// The nearest double of an almost exact value hi + lo, where the x87 result lies within slack of
// hi + lo; unsure where they may differ, among the lanes asked about. Rounding is monotonic, so
// when both ends of the interval round to the same double, so does everything in it, the x87
// result included, ties and all. A zero is never certain that way, its sign being the x87 unit's
// to decide, except where the inputs make every term an exact zero: the slack is 0 there and hi,
// the zero IEEE gives by the same sign rules, comes out untouched.
FRACTAL_AVX512 Component nearestDouble(Pair value, __m512d slack, __mmask8 asked) {
    const __m512d low = _mm512_sub_pd(value.hi, _mm512_sub_pd(slack, value.lo));
    const __m512d high = _mm512_add_pd(value.hi, _mm512_add_pd(value.lo, slack));
    return {low, _mm512_mask_cmp_pd_mask(asked, low, high, _CMP_NEQ_UQ)};
}

// Lanes where the bits of several doubles, ORed, are not a zero of either sign: where any of
// them is not.
FRACTAL_AVX512 __mmask8 nonZero(__m512i bits) {
    return _mm512_cmp_pd_mask(_mm512_castsi512_pd(bits), _mm512_setzero_pd(), _CMP_NEQ_UQ);
}

// zx' = (zx^2 - zy^2) + cx. The x87 unit rounds both squares, their difference and the sum, each
// by at most 2^-64 of the value it rounds: of at most 2 (zx^2 + zy^2) + |zx'| together. The
// result's own magnitude, not cx's, bounds the last rounding, so cancellation narrows the slack.
FRACTAL_AVX512 Component fastX(__m512d zx, __m512d zy, __m512d cx, Pair xx, Pair yy,
                               __mmask8 asked) {
    const Pair difference = twoSum(xx.hi, negated(yy.hi));
    const Pair sum = twoSum(difference.hi, cx);
    const __m512d tail =
        _mm512_add_pd(_mm512_add_pd(difference.lo, sum.lo), _mm512_sub_pd(xx.lo, yy.lo));
    const __mmask8 inputs =
        nonZero(_mm512_ternarylogic_epi64(bitsOf(zx), bitsOf(zy), bitsOf(cx), 0xfe));
    const __m512d ofResult = _mm512_fmadd_pd(_mm512_abs_pd(sum.hi), splat(kRounding), splat(kTiny));
    const __m512d slack =
        _mm512_maskz_fmadd_pd(inputs, _mm512_add_pd(xx.hi, yy.hi), splat(2 * kRounding), ofResult);
    return nearestDouble({sum.hi, tail}, slack, asked);
}

// zy' = (2 zy) zx + cy: two roundings, of |2 zy zx| + |zy'| together.
FRACTAL_AVX512 Component fastY(__m512d zy, __m512d cy, Pair xy, __mmask8 asked) {
    const Pair sum = twoSum(xy.hi, cy);
    const __m512d tail = _mm512_add_pd(sum.lo, xy.lo);
    const __mmask8 inputs = nonZero(_mm512_or_si512(bitsOf(zy), bitsOf(cy)));
    const __m512d ofResult = _mm512_fmadd_pd(_mm512_abs_pd(sum.hi), splat(kRounding), splat(kTiny));
    const __m512d slack =
        _mm512_maskz_fmadd_pd(inputs, _mm512_abs_pd(xy.hi), splat(kRounding), ofResult);
    return nearestDouble({sum.hi, tail}, slack, asked);
}

// 64-bit values, as the axis tier rounds its product: hi + lo, hi the nearest double.

// The tail lo of an exact value hi + lo (hi its nearest double), rounded to the 64-bit grid
// of the value, ties to even. The grid is 2^(e - 63) for hi's exponent e: adding and taking
// away 1.5 * 2^(e - 11), whose last bit is worth exactly that, rounds to it, and since hi is a
// multiple of twice the grid, the parity the addition keeps is the parity of the 64-bit result.
// When hi is a power of two and the tail points down the value lies in the binade below, with
// a grid half as wide: such lanes (rare) are marked unsure rather than handled.
FRACTAL_AVX512 __m512d roundTail64(__m512d hi, __m512d lo, __mmask8& unsure) {
    const __mmask8 powerOfTwo =
        _mm512_testn_epi64_mask(bitsOf(hi), _mm512_set1_epi64(0x000fffffffffffff));
    unsure |= static_cast<__mmask8>(powerOfTwo & ~isZero(lo));
    const __m512d binade =
        _mm512_castsi512_pd(_mm512_and_si512(bitsOf(hi), _mm512_set1_epi64(0x7ff0000000000000)));
    const __m512d grid = _mm512_mul_pd(binade, splat(0x1.8p-11));
    return _mm512_sub_pd(_mm512_add_pd(lo, grid), grid);
}

// The 64-bit rounding of a * b. A zero product stays the zero IEEE gives.
FRACTAL_AVX512 Pair exactProduct(__m512d a, __m512d b, __mmask8& unsure) {
    const Pair exact = twoProduct(a, b);
    return {exact.hi, roundTail64(exact.hi, exact.lo, unsure)};
}

// The double a 64-bit value rounds to: one correctly rounded addition of its two parts.
FRACTAL_AVX512 __m512d exactToDouble(Pair value) {
    const __m512d sum = _mm512_add_pd(value.hi, value.lo);
    return _mm512_mask_blend_pd(isZero(value.lo), sum, value.hi); // keeps a zero's sign
}

// The axis tier: orbits near the real axis, stepped as engine/axis_step.h explains, eight at a
// time.
FRACTAL_AVX512 __m512i signOf(__m512d v) {
    return _mm512_and_si512(bitsOf(v), _mm512_set1_epi64(INT64_MIN));
}

FRACTAL_AVX512 __m512i magnitudeBits(__m512d v) {
    return _mm512_and_si512(bitsOf(v), _mm512_set1_epi64(INT64_MAX));
}

// Lanes whose zy is non-zero and below kAxisBelow: three operations, every step.
FRACTAL_AVX512 __mmask8 axisCandidates(__m512d zy) {
    // |zy| - 1 on the bits: a zero wraps around to the top.
    const __m512i below = _mm512_sub_epi64(magnitudeBits(zy), _mm512_set1_epi64(1));
    return _mm512_cmplt_epu64_mask(below,
                                   _mm512_set1_epi64(std::bit_cast<std::int64_t>(kAxisBelow)));
}

// Of those, the lanes the axis tier takes, as stepsNearAxis chooses them.
FRACTAL_AVX512 __mmask8 axisLanes(__mmask8 candidates, __m512d zx, __m512d cy) {
    const __m512d magnitude = _mm512_abs_pd(zx);
    return static_cast<__mmask8>(candidates & isZero(cy) &
                                 _mm512_cmp_pd_mask(magnitude, splat(0x1p-100), _CMP_GE_OQ) &
                                 _mm512_cmp_pd_mask(magnitude, splat(0x1p100), _CMP_LE_OQ));
}

// A whole number below 2^52 as a double, and back, through 2^52's bits.
FRACTAL_AVX512 __m512d wholeFromBits(__m512i count) {
    return _mm512_sub_pd(_mm512_castsi512_pd(_mm512_or_si512(count, bitsOf(splat(0x1p52)))),
                         splat(0x1p52));
}

// unitsOf, eight at a time.
FRACTAL_AVX512 __m512d unitsOf(__m512d zy) {
    const __m512i magnitude = magnitudeBits(zy);
    const __m512d normal = _mm512_castsi512_pd(
        _mm512_add_epi64(magnitude, _mm512_set1_epi64(static_cast<std::int64_t>(kUnitScaleBits))));
    const __mmask8 isSubnormal =
        _mm512_cmplt_epu64_mask(magnitude, _mm512_set1_epi64(std::int64_t{1} << 52));
    const __m512d units = _mm512_mask_blend_pd(isSubnormal, normal, wholeFromBits(magnitude));
    return _mm512_castsi512_pd(_mm512_or_si512(bitsOf(units), signOf(zy)));
}

// zy' = (2 zy) zx + cy for the axis tier's lanes, as the x87 unit stores it.
FRACTAL_AVX512 __m512d axisY(__m512d zx, __m512d zy, __mmask8& unsure) {
    const __m512d units = unitsOf(zy);
    const Pair value = exactProduct(_mm512_add_pd(units, units), zx, unsure);
    // In the normal range: the nearest double, scaled back on its exponent.
    const __m512d normal = _mm512_castsi512_pd(
        _mm512_sub_epi64(bitsOf(exactToDouble(value)),
                         _mm512_set1_epi64(static_cast<std::int64_t>(kUnitScaleBits))));
    // Below it, 2^52 added rounds the magnitude of hi to a whole unit, ties to even; a tie of hi
    // that lo breaks goes lo's way. The count is then the low bits of the sum.
    const __m512d magnitude = _mm512_abs_pd(value.hi);
    const __m512d loOutward =
        _mm512_castsi512_pd(_mm512_xor_si512(bitsOf(value.lo), signOf(value.hi)));
    __m512d shifted = _mm512_add_pd(magnitude, splat(0x1p52));
    const __mmask8 tieBroken = static_cast<__mmask8>(
        _mm512_cmp_pd_mask(
            _mm512_abs_pd(_mm512_sub_pd(_mm512_sub_pd(shifted, splat(0x1p52)), magnitude)),
            splat(0.5), _CMP_EQ_OQ) &
        ~isZero(value.lo));
    const __m512d half =
        _mm512_castsi512_pd(_mm512_or_si512(bitsOf(splat(0.5)), signOf(loOutward)));
    shifted = _mm512_mask_add_pd(shifted, tieBroken, _mm512_add_pd(magnitude, half), splat(0x1p52));
    const __m512i count = _mm512_sub_epi64(bitsOf(shifted), bitsOf(splat(0x1p52)));
    const __m512d subnormal = _mm512_castsi512_pd(_mm512_or_si512(count, signOf(value.hi)));
    return _mm512_mask_blend_pd(below(magnitude, splat(0x1p52)), normal, subnormal);
}

// The new point of eight orbits, lanes in need only; unsure where the fast tier cannot vouch for
// it.
struct NewPoint {
    __m512d zx;
    __m512d zy;
    __mmask8 unsure;
};

FRACTAL_AVX512 NewPoint newPoint(__m512d zx, __m512d zy, __m512d cx, __m512d cy, Pair xx, Pair yy,
                                 __mmask8 needed) {
    const Component x = fastX(zx, zy, cx, xx, yy, needed);
    const Component y = fastY(zy, cy, twoProduct(_mm512_add_pd(zy, zy), zx), needed);
    return {x.value, y.value, static_cast<__mmask8>(x.unsure | y.unsure)};
}

// The escape test needs no exactness away from the bound: the distance in double arithmetic is
// within 2^-50 of the x87 one, so only lanes between the test's sure bounds are left unsure.
struct Bounds {
    __m512d below;
    __m512d above;
};

// The squared distance of z from the test's centre. Around the origin (Mandelbrot's test) it is
// the sum of the squares the step computes anyway.
template <bool kAtOrigin>
FRACTAL_AVX512 __m512d distance(__m512d zx, __m512d zy, Pair xx, Pair yy, __m512d ox, __m512d oy) {
    if constexpr (kAtOrigin)
        return _mm512_add_pd(xx.hi, yy.hi);
    const __m512d dx = _mm512_sub_pd(zx, ox);
    const __m512d dy = _mm512_sub_pd(zy, oy);
    return _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
}

struct PointTest {
    __mmask8 outside;
    __mmask8 unsure;
};

// Most points are plainly inside: one comparison clears them.
FRACTAL_AVX512 __mmask8 notPlainlyInside(__m512d distance, const Bounds& bounds, __mmask8 asked) {
    return _mm512_mask_cmp_pd_mask(asked, distance, bounds.below, _CMP_NLT_UQ);
}

// Of the lanes asked about, those plainly outside, and the rest: near the bound, unsure.
FRACTAL_AVX512 PointTest testPoint(__m512d distance, const Bounds& bounds, __mmask8 asked) {
    const __mmask8 outside = _mm512_mask_cmp_pd_mask(asked, distance, bounds.above, _CMP_GT_OQ);
    return {outside, static_cast<__mmask8>(asked & ~outside)};
}

inline bool atOrigin(const EscapeTest& test) {
    return test.ox == 0 && test.oy == 0;
}

} // namespace fractal::avx512
