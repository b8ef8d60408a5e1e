#include "engine/kernel_dispatch.h"

#include "engine/scalar_lanes.h"
#if defined(__x86_64__)
#include "engine/avx512_lanes.h"
#endif

namespace fractal {

bool cpuHasAvx512() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

LaneKernel laneKernel([[maybe_unused]] bool vector) {
#if defined(__x86_64__)
    static const bool avx512 = cpuHasAvx512();
    if (vector && avx512)
        return columnCountsAvx512;
#endif
    return columnCountsScalar;
}

} // namespace fractal
