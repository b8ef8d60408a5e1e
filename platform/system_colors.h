#pragma once

#include "engine/color_value.h"

#include <cstdint>

namespace fractal {

// 0xRRGGBB of a colour value. A negative value is a system colour looked up by its low byte in
// the classic desktop palette; indexes past its end are black, as the original lookup gives.
std::uint32_t colorToRgb(TColor color);

} // namespace fractal
