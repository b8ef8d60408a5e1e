// The x87 step in AVX-512 double arithmetic, in three tiers. Each new component is first
// computed as an almost exact double-double. The x87 unit rounds three or four intermediates to
// 64 bits on the way, which moves the value by less than a known bound; wherever the exact value
// lies farther than that from the midpoint between two doubles, the x87 result is simply its
// nearest double. Where it does not (cancellation, mostly), the component is computed again with
// every intermediate rounded to 64 bits exactly. The rare lane neither tier can vouch for is
// left to the scalar step.
#include "avx512_step.h"

#include <immintrin.h>

#include <bit>
#include <cmath>

#define FRACTAL_AVX512 __attribute__((target("avx512f"), always_inline)) inline

namespace fractal {

namespace {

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

// a - b = hi + lo exactly, for any a and b.
FRACTAL_AVX512 Pair twoDifference(__m512d a, __m512d b) {
    const __m512d s = _mm512_sub_pd(a, b);
    const __m512d bb = _mm512_sub_pd(s, a);
    const __m512d error =
        _mm512_sub_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_add_pd(b, bb));
    return {s, error};
}

// a * b = hi + lo exactly while the product stays in the normal range; below it lo may lose
// bits under 2^-1074.
FRACTAL_AVX512 Pair twoProduct(__m512d a, __m512d b) {
    const __m512d p = _mm512_mul_pd(a, b);
    return {p, _mm512_fmsub_pd(a, b, p)};
}

// The nearest double of an almost exact value hi + lo, and the lanes where it may differ from
// the x87 result. Each rounding to 64 bits moves a value by at most 2^-64 of it, so the x87
// result lies within 2^-64 of size, the sum of the magnitudes it rounded; twice that is the
// slack, and 2^-1000 more covers error terms lost below the normal range. Rounding is monotonic, so
// when both ends of that interval round to the same double, so does everything in it, the x87
// result included, ties and all. A zero is never certain that way, its sign being the x87 unit's to
// decide, except where every term is zero (size 0): hi then already is the zero IEEE gives.
FRACTAL_AVX512 __m512d nearestDouble(Pair value, __m512d size, __mmask8& unsure) {
    const __m512d slack = _mm512_fmadd_pd(size, splat(0x1p-63), splat(0x1p-1000));
    const __m512d low = _mm512_add_pd(value.hi, _mm512_sub_pd(value.lo, slack));
    const __m512d high = _mm512_add_pd(value.hi, _mm512_add_pd(value.lo, slack));
    const __mmask8 allZero = isZero(size);
    unsure |= static_cast<__mmask8>(_mm512_cmp_pd_mask(low, high, _CMP_NEQ_UQ) & ~allZero);
    return _mm512_mask_blend_pd(allZero, low, value.hi);
}

// Sizes past 2^1000, infinite or NaN mean a product overflowed, or might have.
FRACTAL_AVX512 __mmask8 tooLarge(__m512d size) {
    return static_cast<__mmask8>(~_mm512_cmp_pd_mask(size, splat(0x1p1000), _CMP_LE_OQ));
}

// The slow path, for lanes where cancellation leaves the fast one unsure: every intermediate
// rounded to 64 bits exactly, as the x87 unit rounds it. A 64-bit value is held as hi + lo.

FRACTAL_AVX512 __m512d exponentOf(__m512d v) {
    // The masked form with an explicit source: GCC 12 warns about the plain one's.
    return _mm512_mask_getexp_pd(_mm512_setzero_pd(), 0xff, v);
}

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
FRACTAL_AVX512 Pair product64(__m512d a, __m512d b, __mmask8& unsure) {
    const Pair exact = twoProduct(a, b);
    return {exact.hi, roundTail64(exact.hi, exact.lo, unsure)};
}

// The 64-bit rounding of a + b, hi being its nearest double. The exact sum fits a pair only
// when the two are within about 40 binary orders of each other (or one is zero); other lanes
// are marked unsure.
FRACTAL_AVX512 Pair sum64(Pair a, Pair b, __mmask8& unsure) {
    const __m512d gap = _mm512_sub_pd(exponentOf(a.hi), exponentOf(b.hi));
    const __mmask8 bothNonZero = static_cast<__mmask8>(~isZero(a.hi) & ~isZero(b.hi));
    unsure |=
        bothNonZero & (_mm512_cmp_pd_mask(gap, splat(40.0), _CMP_GT_OQ) | below(gap, splat(-40.0)));
    const Pair heads = twoSum(a.hi, b.hi);
    const __m512d tails = _mm512_add_pd(heads.lo, _mm512_add_pd(a.lo, b.lo));
    const Pair exact = twoSum(heads.hi, tails);
    // An exact zero takes the sign of the heads' sum, as the x87 unit gives it.
    const __m512d hi = _mm512_mask_blend_pd(isZero(exact.hi), exact.hi, heads.hi);
    return {hi, roundTail64(exact.hi, exact.lo, unsure)};
}

// The double a 64-bit value rounds to: one correctly rounded addition of its two parts.
FRACTAL_AVX512 __m512d double64(Pair value) {
    const __m512d sum = _mm512_add_pd(value.hi, value.lo);
    return _mm512_mask_blend_pd(isZero(value.lo), sum, value.hi); // keeps a zero's sign
}

// Zero, or within 2^-300 .. 2^300: no product or error term then leaves the normal range.
FRACTAL_AVX512 __mmask8 inRange64(__m512d v) {
    const __m512d magnitude = _mm512_abs_pd(v);
    return isZero(v) | (_mm512_cmp_pd_mask(magnitude, splat(0x1p-300), _CMP_GE_OQ) &
                        _mm512_cmp_pd_mask(magnitude, splat(0x1p300), _CMP_LE_OQ));
}

// Each component of the new point on its own, so that a lane unsure of one pays for that one.
FRACTAL_AVX512 __m512d newX64(__m512d zx, __m512d zy, __m512d cx, __mmask8& unsure) {
    unsure |= static_cast<__mmask8>(~(inRange64(zx) & inRange64(zy) & inRange64(cx)));
    const __m512d zero = _mm512_setzero_pd();
    const Pair xx = product64(zx, zx, unsure);
    const Pair yy = product64(zy, zy, unsure);
    const Pair minusYY = {_mm512_sub_pd(zero, yy.hi), _mm512_sub_pd(zero, yy.lo)};
    const Pair difference = sum64(xx, minusYY, unsure);
    return double64(sum64(difference, {cx, zero}, unsure));
}

FRACTAL_AVX512 __m512d newY64(__m512d zx, __m512d zy, __m512d cy, __mmask8& unsure) {
    unsure |= static_cast<__mmask8>(~(inRange64(zx) & inRange64(zy) & inRange64(cy)));
    const Pair xy = product64(_mm512_add_pd(zy, zy), zx, unsure);
    return double64(sum64(xy, {cy, _mm512_setzero_pd()}, unsure));
}

struct VectorStep {
    __m512d zx;
    __m512d zy;
    __mmask8 escaped;
    __mmask8 unsure;
};

FRACTAL_AVX512 VectorStep stepVector(__m512d zx, __m512d zy, __m512d cx, __m512d cy, __m512d ox,
                                     __m512d oy, __m512d boundBelow, __m512d boundAbove) {
    // zx' = (zx^2 - zy^2) + cx
    const Pair xx = twoProduct(zx, zx);
    const Pair yy = twoProduct(zy, zy);
    const Pair difference = twoDifference(xx.hi, yy.hi);
    const Pair sumX = twoSum(difference.hi, cx);
    const __m512d tailX =
        _mm512_add_pd(_mm512_add_pd(difference.lo, sumX.lo), _mm512_sub_pd(xx.lo, yy.lo));
    const __m512d sizeX =
        _mm512_add_pd(_mm512_add_pd(xx.hi, yy.hi),
                      _mm512_add_pd(_mm512_abs_pd(difference.hi), _mm512_abs_pd(sumX.hi)));
    __mmask8 unsureX = tooLarge(sizeX);
    __m512d newX = nearestDouble({sumX.hi, tailX}, sizeX, unsureX);
    if (unsureX != 0) { // cancellation, mostly: the exact path decides
        __mmask8 stillUnsure = 0;
        const __m512d exact = newX64(zx, zy, cx, stillUnsure);
        newX = _mm512_mask_blend_pd(static_cast<__mmask8>(unsureX & ~stillUnsure), newX, exact);
        unsureX &= stillUnsure;
    }

    // zy' = (2 zy) zx + cy
    const Pair xy = twoProduct(_mm512_add_pd(zy, zy), zx);
    const Pair sumY = twoSum(xy.hi, cy);
    const __m512d tailY = _mm512_add_pd(sumY.lo, xy.lo);
    const __m512d sizeY = _mm512_add_pd(_mm512_abs_pd(xy.hi), _mm512_abs_pd(sumY.hi));
    __mmask8 unsureY = tooLarge(sizeY);
    __m512d newY = nearestDouble({sumY.hi, tailY}, sizeY, unsureY);
    if (unsureY != 0) { // cancellation, mostly: the exact path decides
        __mmask8 stillUnsure = 0;
        const __m512d exact = newY64(zx, zy, cy, stillUnsure);
        newY = _mm512_mask_blend_pd(static_cast<__mmask8>(unsureY & ~stillUnsure), newY, exact);
        unsureY &= stillUnsure;
    }
    __mmask8 unsure = unsureX | unsureY;

    // The test itself needs no exactness away from the bound; near it the lane is unsure.
    const __m512d dx = _mm512_sub_pd(newX, ox);
    const __m512d dy = _mm512_sub_pd(newY, oy);
    const __m512d distance = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
    const __mmask8 escaped = _mm512_cmp_pd_mask(distance, boundAbove, _CMP_GT_OQ);
    const __mmask8 stays = below(distance, boundBelow);
    unsure |= static_cast<__mmask8>(~(escaped | stays));
    return {newX, newY, escaped, unsure};
}

// The bound widened both ways by far more than the test's rounding can move the distance.
struct Bounds {
    double below;
    double above;
};

Bounds boundsOf(const EscapeTest& test) {
    const auto bound = static_cast<double>(test.bound);
    return {bound * (1 - 0x1p-40), bound * (1 + 0x1p-40)};
}

} // namespace

bool cpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

__attribute__((target("avx512f"))) LaneStep stepLanes(OrbitLanes& lanes, const EscapeTest& test) {
    const Bounds bounds = boundsOf(test);
    const VectorStep result =
        stepVector(_mm512_load_pd(lanes.zx), _mm512_load_pd(lanes.zy), _mm512_load_pd(lanes.cx),
                   _mm512_load_pd(lanes.cy), splat(test.ox), splat(test.oy), splat(bounds.below),
                   splat(bounds.above));
    const __mmask8 sure = static_cast<__mmask8>(~result.unsure);
    _mm512_mask_store_pd(lanes.zx, sure, result.zx);
    _mm512_mask_store_pd(lanes.zy, sure, result.zy);
    return {static_cast<std::uint8_t>(result.escaped & sure), result.unsure};
}

// Groups of eight lanes stepped in turn: one group's step is a long chain of dependent
// operations, so the processor works on the next group while it waits.
constexpr int kGroups = 4;
constexpr int kLanes = 8 * kGroups;
static_assert(kLanes <= 64, "lane masks are 64 bits");

struct alignas(64) LaneState {
    double zx[kLanes];
    double zy[kLanes];
    double cx[kLanes];
    double cy[kLanes];
    std::int64_t steps[kLanes];
    std::int64_t nextSave[kLanes]; // Brent: the state is saved at step 1, 2, 4, ...
    std::uint64_t savedX[kLanes];  // as bits: equal bits, equal futures
    std::uint64_t savedY[kLanes];
    int pixel[kLanes];
};

__attribute__((target("avx512f"))) bool columnCountsAvx512(const RenderInputs& in,
                                                           const ColumnBlock& block,
                                                           bool detectCycles,
                                                           std::stop_token stop) {
    constexpr int kRoundsBetweenStopChecks = 1024;
    const EscapeTest test = escapeTest(in);
    const Bounds bounds = boundsOf(test);
    const __m512d ox = splat(test.ox), oy = splat(test.oy);
    const __m512d below = splat(bounds.below), above = splat(bounds.above);
    const __m512i maxIter = _mm512_set1_epi64(in.maxIter);
    const __m512i one = _mm512_set1_epi64(1);

    LaneState lanes{};
    std::uint64_t active = 0; // one bit a lane
    PixelQueue pixels(in, block);

    // Puts the next pixel that needs steps into lane k, or leaves the lane idle on a harmless
    // orbit at rest.
    const auto load = [&](int k) {
        Orbit start;
        if (pixels.next(lanes.pixel[k], start)) {
            lanes.zx[k] = start.zx;
            lanes.zy[k] = start.zy;
            lanes.cx[k] = start.cx;
            lanes.cy[k] = start.cy;
            lanes.savedX[k] = std::bit_cast<std::uint64_t>(start.zx);
            lanes.savedY[k] = std::bit_cast<std::uint64_t>(start.zy);
            lanes.steps[k] = 0;
            lanes.nextSave[k] = 1;
            active |= std::uint64_t{1} << k;
            return;
        }
        active &= ~(std::uint64_t{1} << k);
        lanes.zx[k] = lanes.zy[k] = lanes.cx[k] = lanes.cy[k] = 0;
    };
    for (int k = 0; k < kLanes; ++k)
        load(k);

    for (int round = 0; active != 0; ++round) {
        if (round % kRoundsBetweenStopChecks == 0 && stop.stop_requested())
            return false;
        std::uint64_t finished = 0, overflowed = 0, cycled = 0;
        for (int g = 0; g < kGroups; ++g) {
            const int first = 8 * g;
            const auto groupActive = static_cast<__mmask8>(active >> first);
            if (groupActive == 0)
                continue;
            const __m512d zx = _mm512_load_pd(lanes.zx + first);
            const __m512d zy = _mm512_load_pd(lanes.zy + first);
            VectorStep next = stepVector(zx, zy, _mm512_load_pd(lanes.cx + first),
                                         _mm512_load_pd(lanes.cy + first), ox, oy, below, above);
            _mm512_store_pd(lanes.zx + first, next.zx);
            _mm512_store_pd(lanes.zy + first, next.zy);
            __mmask8 groupOverflowed = 0;
            alignas(64) double oldX[8], oldY[8]; // for the lanes the scalar step takes
            if (next.unsure & groupActive) {
                _mm512_store_pd(oldX, zx);
                _mm512_store_pd(oldY, zy);
            }
            for (unsigned bits = next.unsure & groupActive; bits != 0; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                const int lane = first + k;
                Orbit z{oldX[k], oldY[k], lanes.cx[lane], lanes.cy[lane]};
                const Step result = step(z, test);
                lanes.zx[lane] = z.zx;
                lanes.zy[lane] = z.zy;
                const auto bit = static_cast<__mmask8>(1u << k);
                next.escaped = static_cast<__mmask8>((next.escaped & ~bit) |
                                                     (result == Step::Escapes ? bit : 0));
                groupOverflowed |= result == Step::Overflows ? bit : 0;
            }
            if (next.unsure & groupActive) {
                next.zx = _mm512_load_pd(lanes.zx + first);
                next.zy = _mm512_load_pd(lanes.zy + first);
            }

            const __mmask8 stays = groupActive & ~next.escaped & ~groupOverflowed;
            __m512i stepCount = _mm512_load_si512(lanes.steps + first);
            stepCount = _mm512_mask_add_epi64(stepCount, stays, stepCount, one);
            _mm512_store_si512(lanes.steps + first, stepCount);
            __mmask8 done =
                (groupActive & ~stays) | _mm512_mask_cmpgt_epi64_mask(stays, stepCount, maxIter);
            if (detectCycles) {
                const __m512i bitsX = _mm512_castpd_si512(next.zx);
                const __m512i bitsY = _mm512_castpd_si512(next.zy);
                __m512i keptX = _mm512_load_si512(lanes.savedX + first);
                __m512i keptY = _mm512_load_si512(lanes.savedY + first);
                __m512i saveAt = _mm512_load_si512(lanes.nextSave + first);
                const __mmask8 repeated =
                    _mm512_mask_cmpeq_epi64_mask(stays & ~done, bitsX, keptX) &
                    _mm512_cmpeq_epi64_mask(bitsY, keptY);
                const __mmask8 save = _mm512_mask_cmpeq_epi64_mask(stays, stepCount, saveAt);
                keptX = _mm512_mask_mov_epi64(keptX, save, bitsX);
                keptY = _mm512_mask_mov_epi64(keptY, save, bitsY);
                saveAt = _mm512_mask_slli_epi64(saveAt, save, saveAt, 1);
                _mm512_store_si512(lanes.savedX + first, keptX);
                _mm512_store_si512(lanes.savedY + first, keptY);
                _mm512_store_si512(lanes.nextSave + first, saveAt);
                done |= repeated;
                cycled |= std::uint64_t{repeated} << first;
            }
            finished |= std::uint64_t{done} << first;
            overflowed |= std::uint64_t{groupOverflowed} << first;
        }

        for (std::uint64_t bits = finished; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            std::int64_t count = lanes.steps[k];
            if (overflowed >> k & 1)
                count = kOverflowCount;
            else if (cycled >> k & 1)
                count = std::int64_t{in.maxIter} + 1;
            block.counts[lanes.pixel[k]] = static_cast<std::uint32_t>(count);
            load(k);
        }
    }
    return true;
}

} // namespace fractal
