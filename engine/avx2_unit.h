#pragma once

// AVX2 with fused multiply-add: four lanes a register.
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

    [[gnu::target("avx2,fma")]] static unsigned laneBits(Mask mask) {
        return static_cast<unsigned>(_mm256_movemask_pd(__m256d(mask)));
    }
    template <typename Work> [[gnu::target("avx2,fma"), gnu::flatten]] static auto run(Work work) {
        return work(Avx2Unit{});
    }
};

} // namespace fractal
