#pragma once

// AVX2 with fused multiply-add: four lanes a register. GCC builds a register of one variable
// value lane by lane, and rebuilds the step's bounds that way every step: splats are spelled out.
#include "engine/vector_unit.h"

#include <immintrin.h>

#include <cstdint>

namespace fractal {

struct Avx2Unit : RegisterLanes<32> {

    [[gnu::target("avx2,fma")]] static Real productError(Real a, Real b, Real p) {
        return _mm256_fmsub_pd(a, b, p);
    }

    [[gnu::target("avx2,fma")]] static Real mulAdd(Real a, Real b, Real c) {
        return _mm256_fmadd_pd(a, b, c);
    }

    [[gnu::target("avx2,fma")]] static Real splat(double value) { return _mm256_set1_pd(value); }

    [[gnu::target("avx2,fma")]] static Bits splatBits(std::int64_t value) {
        return Bits(_mm256_set1_epi64x(value));
    }

    [[gnu::target("avx2,fma")]] static unsigned laneBits(Mask mask) {
        return static_cast<unsigned>(_mm256_movemask_pd(__m256d(mask)));
    }
    template <typename Work> [[gnu::target("avx2,fma"), gnu::flatten]] static auto run(Work work) {
        return work(Avx2Unit{});
    }
};

} // namespace fractal
