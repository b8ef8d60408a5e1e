#pragma once

// AVX-512F and DQ: eight lanes a register. Comparisons give mask registers, which GCC's vector
// extensions do not reach, and GCC builds a register of one variable value lane by lane: those
// are spelled out here.
#include "engine/vector_unit.h"

#include <immintrin.h>

#include <cstdint>

namespace fractal {

struct Avx512Unit : Registers<64> {
    using Mask = __mmask8;

    [[gnu::target("avx512f,avx512dq")]] static Real productError(Real a, Real b, Real p) {
        return _mm512_fmsub_pd(a, b, p);
    }

    [[gnu::target("avx512f,avx512dq")]] static Real mulAdd(Real a, Real b, Real c) {
        return _mm512_fmadd_pd(a, b, c);
    }

    static unsigned laneBits(Mask mask) { return mask; }

    [[gnu::target("avx512f,avx512dq")]] static Real splat(double value) {
        return _mm512_set1_pd(value);
    }

    [[gnu::target("avx512f,avx512dq")]] static Bits splatBits(std::int64_t value) {
        return Bits(_mm512_set1_epi64(value));
    }

    // In the order of Order: IEEE's, a NaN unordered (true only to NotEqual), and signed. Each is
    // read into a constant before the call: unoptimised, the intrinsics are macros whose
    // immediate must be a constant the compiler sees, not an element read from the array.
    static constexpr int kDoublePredicates[] = {_CMP_LT_OQ, _CMP_LE_OQ, _CMP_GT_OQ,
                                                _CMP_GE_OQ, _CMP_EQ_OQ, _CMP_NEQ_UQ};
    static constexpr int kIntegerPredicates[] = {_MM_CMPINT_LT,  _MM_CMPINT_LE, _MM_CMPINT_NLE,
                                                 _MM_CMPINT_NLT, _MM_CMPINT_EQ, _MM_CMPINT_NE};

    template <Order kOrder>
    [[gnu::target("avx512f,avx512dq")]] static Mask compare(Real a, Real b) {
        constexpr int kPredicate = kDoublePredicates[static_cast<int>(kOrder)];
        return _mm512_cmp_pd_mask(a, b, kPredicate);
    }

    template <Order kOrder>
    [[gnu::target("avx512f,avx512dq")]] static Mask compare(Bits a, Bits b) {
        constexpr int kPredicate = kIntegerPredicates[static_cast<int>(kOrder)];
        return _mm512_cmp_epi64_mask(__m512i(a), __m512i(b), kPredicate);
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
