#pragma once

#include "engine/lane_loop.h"

#include <stop_token>

namespace fractal {

// The lane loop one orbit at a time in the engine's extended arithmetic (the x87 unit, or the
// portable arithmetic): eight orbits stepped in turn, so the processor works on one while
// another waits for its result.
bool columnCountsScalar(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop);

} // namespace fractal
