#pragma once

#include "engine/lane_loop.h"

#include <stop_token>

namespace fractal {

// The lane loop on AVX-512F: four groups of eight lanes stepped in turn, each group by the
// vector step of engine/avx512_tiers.h, which gives the x87 step's results bit for bit.
// Needs cpuHasAvx512().
bool columnCountsAvx512(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop);

// The lanes of the AVX-512 loop, and its group step on the first eight of them, exactly as the
// loop takes it (tests, then steps the lanes that stay): for the differential test.
using Avx512Lanes = Lanes<4 * kGroupLanes>;
GroupStep stepGroupAvx512(Avx512Lanes& lanes, const EscapeTest& test);

} // namespace fractal
