#pragma once

// NEON, which every 64-bit ARM processor has: two lanes a register.
#include "engine/vector_unit.h"

#include <arm_neon.h>

#include <bit>
#include <cstdint>

namespace fractal {

struct NeonUnit : RegisterLanes<16> {

    // p - a * b in one rounding, negated: exactly.
    static Real productError(Real a, Real b, Real p) {
        const float64x2_t fused =
            vfmsq_f64(std::bit_cast<float64x2_t>(p), std::bit_cast<float64x2_t>(a),
                      std::bit_cast<float64x2_t>(b));
        return -std::bit_cast<Real>(fused);
    }

    static Real mulAdd(Real a, Real b, Real c) {
        return std::bit_cast<Real>(vfmaq_f64(std::bit_cast<float64x2_t>(c),
                                             std::bit_cast<float64x2_t>(a),
                                             std::bit_cast<float64x2_t>(b)));
    }

    static unsigned laneBits(Mask mask) { return gatherLaneBits(mask, kWidth); }
    template <typename Work> [[gnu::flatten]] static auto run(Work work) {
        return work(NeonUnit{});
    }
};

} // namespace fractal
