#pragma once

#include "engine/escape.h"

#include <cstdint>

namespace fractal {

// Eight orbits side by side, one array per component.
struct alignas(64) OrbitLanes {
    double zx[8];
    double zy[8];
    double cx[8];
    double cy[8];
};

struct LaneStep {
    std::uint8_t escaped; // bit k: lane k's new point escapes
    std::uint8_t unsure;  // bit k: lane k was left as it was, for step() to take
};

// True when this processor runs AVX-512F, which stepLanes and columnCountsAvx512 need.
bool cpuHasAvx512();

// One step of eight orbits in AVX-512 double arithmetic that reproduces step() bit for bit:
// every lane not marked unsure ends where step() would put it and escapes when step() says so.
// Lanes outside the range where that is proven (huge, tiny, far apart in scale, near the escape
// bound) are marked unsure instead.
LaneStep stepLanes(OrbitLanes& lanes, const EscapeTest& test);

} // namespace fractal
