#pragma once

// AVX-512F and DQ: eight lanes a register, comparisons into mask registers, which GCC's vector
// extensions do not reach: those are spelled out here.
#include "engine/vector_unit.h"

#include <immintrin.h>

#include <cstdint>

namespace fractal {

struct Avx512Unit {
    static constexpr int kWidth = 8;
    using Real = double __attribute__((vector_size(64)));
    using Bits = std::int64_t __attribute__((vector_size(64)));
    using Mask = __mmask8;

    [[gnu::target("avx512f,avx512dq")]] static Real productError(Real a, Real b, Real p) {
        return _mm512_fmsub_pd(a, b, p);
    }

    static unsigned laneBits(Mask mask) { return mask; }

    // GCC builds a register of one variable value lane by lane: spelled out here.
    [[gnu::target("avx512f,avx512dq")]] static Real splat(double value) {
        return _mm512_set1_pd(value);
    }
    [[gnu::target("avx512f,avx512dq")]] static Bits splatBits(std::int64_t value) {
        return Bits(_mm512_set1_epi64(value));
    }

    [[gnu::target("avx512f,avx512dq")]] static Mask less(Real a, Real b) {
        return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask lessEqual(Real a, Real b) {
        return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask greater(Real a, Real b) {
        return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask greaterEqual(Real a, Real b) {
        return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ);
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask equal(Real a, Real b) {
        return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ);
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask notEqual(Real a, Real b) {
        return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ);
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask less(Bits a, Bits b) {
        return _mm512_cmplt_epi64_mask(__m512i(a), __m512i(b));
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask greater(Bits a, Bits b) {
        return _mm512_cmpgt_epi64_mask(__m512i(a), __m512i(b));
    }
    [[gnu::target("avx512f,avx512dq")]] static Mask equal(Bits a, Bits b) {
        return _mm512_cmpeq_epi64_mask(__m512i(a), __m512i(b));
    }
    [[gnu::target("avx512f,avx512dq")]] static Real select(Mask where, Real then, Real otherwise) {
        return _mm512_mask_blend_pd(where, otherwise, then);
    }

    template <typename Work>
    [[gnu::target("avx512f,avx512dq"), gnu::flatten]] static auto run(Work work) {
        return work(Avx512Unit{});
    }
};

} // namespace fractal
