#pragma once

#include "engine/color_value.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fractal {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A gradient of colour stops, cycled: a continuous count c falls at (c + offset) / density
// cycles, and within a cycle the stops stand at equal distances, the last blending back into the
// first.
struct Palette {
    std::vector<Rgb> stops; // one or more
    double density = 64;    // counts per cycle through every stop; more than 0
    double offset = 0;      // counts added before cycling
    bool operator==(const Palette&) const = default;
};

// The built-in gradients by name; "classic" is the one --colour smooth takes when none is given.
std::optional<Palette> builtInPalette(std::string_view name);
const std::vector<std::string_view>& builtInPaletteNames();
inline constexpr std::string_view kDefaultPalette = "classic";

// The colour at a continuous count: the two stops it falls between, blended linearly in each
// byte and rounded to the nearest.
Rgb paletteColour(const Palette& palette, double count);

// As the picture stores a colour: red in bits 0-7, green 8-15, blue 16-23.
inline TColor colourValue(Rgb rgb) {
    return TColor{rgb.r} | TColor{rgb.g} << 8 | TColor{rgb.b} << 16;
}

} // namespace fractal
