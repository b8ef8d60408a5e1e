#include "engine/kernel_dispatch.h"

#include "engine/avx512_lanes.h"
#include "engine/x87_lanes.h"

namespace fractal {

bool cpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

LaneKernel laneKernel(bool vector) {
    static const bool avx512 = cpuHasAvx512();
    return vector && avx512 ? columnCountsAvx512 : columnCountsX87;
}

} // namespace fractal
