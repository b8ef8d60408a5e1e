// The x87 step in AVX-512 double arithmetic. A 64-bit-mantissa value is held as a pair of
// doubles hi + lo, exactly; each operation first forms its exact result as such a pair, then
// rounds the tail to the 64-bit grid of the result, which is what the x87 unit does.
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

// The masked forms with an explicit source: GCC 12 warns about the undefined source of the
// plain ones.
FRACTAL_AVX512 __m512d exponentOf(__m512d v) {
    return _mm512_mask_getexp_pd(_mm512_setzero_pd(), 0xff, v);
}

FRACTAL_AVX512 __mmask8 isZero(__m512d v) {
    return _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_EQ_OQ);
}

FRACTAL_AVX512 __m512d negate(__m512d v) {
    return _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(v), _mm512_set1_epi64(INT64_MIN)));
}

// a + b = s + error exactly, for any a and b.
FRACTAL_AVX512 Pair twoSum(__m512d a, __m512d b) {
    const __m512d s = _mm512_add_pd(a, b);
    const __m512d bb = _mm512_sub_pd(s, a);
    const __m512d error =
        _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb));
    return {s, error};
}

FRACTAL_AVX512 __m512i bitsOf(__m512d v) {
    return _mm512_castpd_si512(v);
}

// The tail lo of an exact value hi + lo (hi its nearest double), rounded to the 64-bit grid
// of the value, ties to even. The grid is 2^(e - 63) for hi's exponent e: adding and taking
// away 1.5 * 2^(e - 11), whose last bit is worth exactly that, rounds to it, and since hi is a
// multiple of twice the grid, the parity the addition keeps is the parity of the 64-bit result.
// When hi is a power of two and the tail points down the value lies in the binade below, with
// a grid half as wide: such lanes (rare) are marked unsure rather than handled.
FRACTAL_AVX512 __m512d roundTail(__m512d hi, __m512d lo, __mmask8& unsure) {
    const __m512i exponentBits = _mm512_set1_epi64(0x7ff0000000000000);
    const __m512i mantissaBits = _mm512_set1_epi64(0x000fffffffffffff);
    const __mmask8 powerOfTwo = _mm512_testn_epi64_mask(bitsOf(hi), mantissaBits);
    unsure |= powerOfTwo & ~isZero(lo);
    const __m512d binade = _mm512_castsi512_pd(_mm512_and_si512(bitsOf(hi), exponentBits));
    const __m512d grid = _mm512_mul_pd(binade, splat(0x1.8p-11));
    return _mm512_sub_pd(_mm512_add_pd(lo, grid), grid);
}

// The 64-bit rounding of a * b as hi + lo. A zero product stays the zero IEEE gives.
FRACTAL_AVX512 Pair productX(__m512d a, __m512d b, __mmask8& unsure) {
    const __m512d p = _mm512_mul_pd(a, b);
    return {p, roundTail(p, _mm512_fmsub_pd(a, b, p), unsure)};
}

// The 64-bit rounding of a + b, hi being its nearest double. The exact sum fits a pair only
// when the two are within about 40 binary orders of each other (or one is zero); other lanes
// are marked unsure. bExponent is exponentOf(b.hi).
FRACTAL_AVX512 Pair sumX(Pair a, Pair b, __m512d bExponent, __mmask8& unsure) {
    const __m512d gap = _mm512_sub_pd(exponentOf(a.hi), bExponent);
    const __mmask8 bothNonZero = ~isZero(a.hi) & ~isZero(b.hi);
    unsure |= bothNonZero & (_mm512_cmp_pd_mask(gap, splat(40.0), _CMP_GT_OQ) |
                             _mm512_cmp_pd_mask(gap, splat(-40.0), _CMP_LT_OQ));

    const Pair heads = twoSum(a.hi, b.hi);
    const __m512d tails = _mm512_add_pd(heads.lo, _mm512_add_pd(a.lo, b.lo));
    const Pair exact = twoSum(heads.hi, tails);
    // An exact zero takes the sign of the heads' sum, as the x87 unit gives it.
    const __m512d hi = _mm512_mask_blend_pd(isZero(exact.hi), exact.hi, heads.hi);
    return {hi, roundTail(exact.hi, exact.lo, unsure)};
}

// The double a 64-bit value rounds to: one correctly rounded addition of its two parts.
FRACTAL_AVX512 __m512d nearestDouble(Pair value) {
    const __m512d sum = _mm512_add_pd(value.hi, value.lo);
    return _mm512_mask_blend_pd(isZero(value.lo), sum, value.hi); // keeps a zero's sign
}

// Zero, or within 2^-300 .. 2^300: no product or error term then leaves the normal range.
FRACTAL_AVX512 __mmask8 inRange(__m512d v) {
    const __m512d magnitude = _mm512_abs_pd(v);
    return isZero(v) | (_mm512_cmp_pd_mask(magnitude, splat(0x1p-300), _CMP_GE_OQ) &
                        _mm512_cmp_pd_mask(magnitude, splat(0x1p300), _CMP_LE_OQ));
}

struct VectorStep {
    __m512d zx;
    __m512d zy;
    __mmask8 escaped;
    __mmask8 unsure;
};

// c stays for the whole orbit, so what the step needs of it comes ready: its exponents, and
// whether it lies in range at all.
struct Constants {
    __m512d cx;
    __m512d cy;
    __m512d cxExponent;
    __m512d cyExponent;
    __mmask8 outOfRange;
};

FRACTAL_AVX512 Constants constantsOf(__m512d cx, __m512d cy) {
    return {cx, cy, exponentOf(cx), exponentOf(cy),
            static_cast<__mmask8>(~(inRange(cx) & inRange(cy)))};
}

FRACTAL_AVX512 VectorStep stepVector(__m512d zx, __m512d zy, const Constants& c, __m512d ox,
                                     __m512d oy, __m512d boundBelow, __m512d boundAbove) {
    const __m512d cx = c.cx, cy = c.cy;
    __mmask8 unsure = c.outOfRange | ~(inRange(zx) & inRange(zy));
    const __m512d zero = _mm512_setzero_pd();

    const Pair xx = productX(zx, zx, unsure);
    const Pair yy = productX(zy, zy, unsure);
    const Pair minusYY = {negate(yy.hi), negate(yy.lo)};
    const Pair difference = sumX(xx, minusYY, exponentOf(minusYY.hi), unsure);
    const __m512d newX = nearestDouble(sumX(difference, {cx, zero}, c.cxExponent, unsure));
    const Pair xy = productX(_mm512_add_pd(zy, zy), zx, unsure);
    const __m512d newY = nearestDouble(sumX(xy, {cy, zero}, c.cyExponent, unsure));

    // The test itself needs no exactness away from the bound; near it the lane is unsure.
    const __m512d dx = _mm512_sub_pd(newX, ox);
    const __m512d dy = _mm512_sub_pd(newY, oy);
    const __m512d distance = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
    const __mmask8 escaped = _mm512_cmp_pd_mask(distance, boundAbove, _CMP_GT_OQ);
    const __mmask8 stays = _mm512_cmp_pd_mask(distance, boundBelow, _CMP_LT_OQ);
    unsure |= ~(escaped | stays);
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
        stepVector(_mm512_load_pd(lanes.zx), _mm512_load_pd(lanes.zy),
                   constantsOf(_mm512_load_pd(lanes.cx), _mm512_load_pd(lanes.cy)), splat(test.ox),
                   splat(test.oy), splat(bounds.below), splat(bounds.above));
    const __mmask8 sure = static_cast<__mmask8>(~result.unsure);
    _mm512_mask_store_pd(lanes.zx, sure, result.zx);
    _mm512_mask_store_pd(lanes.zy, sure, result.zy);
    return {static_cast<std::uint8_t>(result.escaped & sure), result.unsure};
}

// Groups of eight lanes stepped in turn: one group's step is a long chain of dependent
// operations, so the processor works on the next group while it waits.
constexpr int kGroups = 4;
constexpr int kLanes = 8 * kGroups;

struct alignas(64) LaneState {
    double zx[kLanes];
    double zy[kLanes];
    double cx[kLanes];
    double cy[kLanes];
    std::int64_t steps[kLanes];
    std::int64_t nextSave[kLanes]; // Brent: the state is saved at step 1, 2, 4, ...
    std::uint64_t savedX[kLanes];  // as bits: equal bits, equal futures
    std::uint64_t savedY[kLanes];
    int row[kLanes];
};

FRACTAL_AVX512 Constants constantsOf(const LaneState& lanes, int group) {
    return constantsOf(_mm512_load_pd(lanes.cx + 8 * group), _mm512_load_pd(lanes.cy + 8 * group));
}

__attribute__((target("avx512f"))) bool columnCountsAvx512(const RenderInputs& in, double x,
                                                           const double* ys, int height,
                                                           std::uint32_t* counts, bool detectCycles,
                                                           std::stop_token stop) {
    constexpr int kRoundsBetweenStopChecks = 1024;
    const EscapeTest test = escapeTest(in);
    const Bounds bounds = boundsOf(test);
    const __m512d ox = splat(test.ox), oy = splat(test.oy);
    const __m512d below = splat(bounds.below), above = splat(bounds.above);
    const __m512i maxIter = _mm512_set1_epi64(in.maxIter);
    const __m512i one = _mm512_set1_epi64(1);

    LaneState lanes{};
    std::uint32_t active = 0;
    int nextRow = 0;

    // Puts the next pixel that needs steps into lane k, or leaves the lane idle on a harmless
    // orbit at rest.
    const auto load = [&](int k) {
        while (nextRow < height) {
            const int j = nextRow++;
            if (std::isnan(x) || std::isnan(ys[j])) {
                counts[j] = kOverflowCount;
                continue;
            }
            if (in.maxIter < 0) {
                counts[j] = 0;
                continue;
            }
            const Orbit start = startOrbit(in, x, ys[j]);
            lanes.zx[k] = start.zx;
            lanes.zy[k] = start.zy;
            lanes.cx[k] = start.cx;
            lanes.cy[k] = start.cy;
            lanes.savedX[k] = std::bit_cast<std::uint64_t>(start.zx);
            lanes.savedY[k] = std::bit_cast<std::uint64_t>(start.zy);
            lanes.steps[k] = 0;
            lanes.nextSave[k] = 1;
            lanes.row[k] = j;
            active |= 1u << k;
            return;
        }
        active &= ~(1u << k);
        lanes.zx[k] = lanes.zy[k] = lanes.cx[k] = lanes.cy[k] = 0;
    };
    Constants constants[kGroups];
    for (int k = 0; k < kLanes; ++k)
        load(k);
    for (int g = 0; g < kGroups; ++g)
        constants[g] = constantsOf(lanes, g);

    for (int round = 0; active != 0; ++round) {
        if (round % kRoundsBetweenStopChecks == 0 && stop.stop_requested())
            return false;
        std::uint32_t finished = 0, overflowed = 0, cycled = 0;
        for (int g = 0; g < kGroups; ++g) {
            const int first = 8 * g;
            const auto groupActive = static_cast<__mmask8>(active >> first);
            if (groupActive == 0)
                continue;
            const __m512d zx = _mm512_load_pd(lanes.zx + first);
            const __m512d zy = _mm512_load_pd(lanes.zy + first);
            alignas(64) double oldX[8], oldY[8]; // for the lanes the scalar step takes
            _mm512_store_pd(oldX, zx);
            _mm512_store_pd(oldY, zy);
            VectorStep next = stepVector(zx, zy, constants[g], ox, oy, below, above);
            _mm512_store_pd(lanes.zx + first, next.zx);
            _mm512_store_pd(lanes.zy + first, next.zy);
            __mmask8 groupOverflowed = 0;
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
                cycled |= std::uint32_t{repeated} << first;
            }
            finished |= std::uint32_t{done} << first;
            overflowed |= std::uint32_t{groupOverflowed} << first;
        }

        for (std::uint32_t bits = finished; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            std::int64_t count = lanes.steps[k];
            if (overflowed >> k & 1)
                count = kOverflowCount;
            else if (cycled >> k & 1)
                count = std::int64_t{in.maxIter} + 1;
            counts[lanes.row[k]] = static_cast<std::uint32_t>(count);
            load(k);
        }
        for (int g = 0; g < kGroups; ++g) {
            if (finished >> 8 * g & 0xff)
                constants[g] = constantsOf(lanes, g);
        }
    }
    return true;
}

} // namespace fractal
