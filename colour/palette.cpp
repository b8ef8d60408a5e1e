/*
 * Keeps the built-in gradients and looks colours up in them. A lookup reduces the count to a place
 * within one cycle, finds the two stops around it and blends them byte by byte.
 */
#include "colour/palette.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace fractal {

namespace {

constexpr Rgb hex(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

struct Named {
    std::string_view name;
    std::vector<std::uint32_t> stops;
};

// Gradients that read well at any depth: each cycle returns to where it starts, so no band
// edge shows where one cycle meets the next.
const std::vector<Named>& builtIns() {
    static const std::vector<Named> all = {
        {"classic", {0x000764, 0x206bcb, 0xedffff, 0xffaa00, 0x000200}},
        {"fire",
         {0x000000, 0x5a0000, 0xc81e00, 0xff8c00, 0xffdc64, 0xffffff, 0xffdc64, 0xff8c00, 0xc81e00,
          0x5a0000}},
        {"ocean", {0x001020, 0x004466, 0x00a0b0, 0xc0f0e8, 0x00a0b0, 0x004466}},
        {"grey", {0x000000, 0xffffff}},
    };
    return all;
}

std::uint8_t blend(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

} // namespace

std::optional<Palette> builtInPalette(std::string_view name) {
    for (const Named& named : builtIns()) {
        if (named.name != name)
            continue;
        Palette palette;
        for (const std::uint32_t stop : named.stops)
            palette.stops.push_back(hex(stop));
        return palette;
    }
    return std::nullopt;
}

const std::vector<std::string_view>& builtInPaletteNames() {
    // The views stay valid because they point at string literals, not at storage of their own.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const Named& named : builtIns())
            all.push_back(named.name);
        return all;
    }();
    return names;
}

Rgb paletteColour(const Palette& palette, double count) {
    const auto stops = static_cast<double>(palette.stops.size());
    double cycle = (count + palette.offset) / palette.density;
    // Taking the floor, not truncating, keeps negative counts in the cycle too: with density 64
    // and offset 0, count -16 gives -0.25, which becomes 0.75.
    cycle -= std::floor(cycle);
    // For example, five stops and a cycle of 0.25 give position 1.25: a quarter of the way from
    // stop 1 to stop 2.
    const double position = cycle * stops;
    double whole = std::floor(position);
    const double t = position - whole;
    // Rounding can put the position on the cycle's end itself: that is its start.
    const std::size_t first = whole >= stops ? 0 : static_cast<std::size_t>(whole);
    const Rgb from = palette.stops[first];
    // The remainder wraps the last stop to the first, and lets a palette of one stop blend with
    // itself.
    const Rgb to = palette.stops[(first + 1) % palette.stops.size()];
    return {blend(from.r, to.r, t), blend(from.g, to.g, t), blend(from.b, to.b, t)};
}

} // namespace fractal
