#pragma once

#include "engine/lane_loop.h"

#include <stop_token>

namespace fractal {

// The lane loop on the x87 unit: eight orbits stepped in turn, so the unit works on one while
// another waits for its result.
bool columnCountsX87(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                     std::stop_token stop);

} // namespace fractal
