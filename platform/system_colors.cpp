/*
 * Turns a colour value into 0xRRGGBB, either by reversing its byte order or by a lookup in a fixed
 * table; the sign of the value decides which.
 */
#include "platform/system_colors.h"

#include <array>

namespace fractal {

namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r << 16 | g << 8 | b;
}

// The position of an entry is the index colorToRgb looks up, so the order must stay.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    rgb(200, 200, 200), rgb(0, 0, 0),       rgb(153, 180, 209), rgb(191, 205, 219),
    rgb(240, 240, 240), rgb(255, 255, 255), rgb(100, 100, 100), rgb(0, 0, 0),
    rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(180, 180, 180), rgb(244, 247, 252),
    rgb(171, 171, 171), rgb(0, 120, 215),   rgb(255, 255, 255), rgb(240, 240, 240),
    rgb(160, 160, 160), rgb(109, 109, 109), rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(255, 255, 255), rgb(105, 105, 105), rgb(227, 227, 227), rgb(0, 0, 0),
    rgb(255, 255, 225), rgb(0, 0, 0),       rgb(0, 102, 204),   rgb(185, 209, 234),
    rgb(215, 228, 242), rgb(0, 120, 215),   rgb(240, 240, 240),
};

} // namespace

std::uint32_t colorToRgb(TColor color) {
    const auto bits = static_cast<std::uint32_t>(color);
    // The bit pattern 0x80000005 gives index 5, which is 0xFFFFFF.
    if (color < 0) {
        const std::uint32_t index = bits & 0xff;
        return index < kSystemColors.size() ? kSystemColors[index] : 0;
    }
    // Red is the low byte of the value: 0x0000FF becomes 0xFF0000. Bits 24 to 30 are dropped.
    return rgb(bits & 0xff, bits >> 8 & 0xff, bits >> 16 & 0xff);
}

} // namespace fractal
