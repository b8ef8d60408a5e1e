#pragma once

#include "engine/column_counts.h"

#include <stop_token>

namespace fractal {

// columnCounts on AVX-512 lanes, groups of eight stepped in turn: the same contract and the same
// counts. Needs cpuHasAvx512().
bool columnCountsAvx512(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop);

} // namespace fractal
