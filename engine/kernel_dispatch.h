#pragma once

#include "engine/lane_loop.h"

namespace fractal {

// True when this processor runs AVX-512F, which the vector lanes need.
bool cpuHasAvx512();

// The lane kernel for this processor: the AVX-512 lanes where it has them and `vector` allows,
// the scalar lanes elsewhere.
LaneKernel laneKernel(bool vector);

} // namespace fractal
