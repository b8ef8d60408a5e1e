#pragma once

#include "colour/palette.h"
#include "engine/color_value.h"

#include <cstdint>
#include <optional>

namespace fractal {

// How a count becomes a colour: the default mode's rule, colorValue, unless a palette is
// given; smooth colouring adds the count's fraction (colour/smooth_count.h) before the palette
// is looked up, and takes the default palette when none is given.
struct Colouring {
    bool smooth = false;
    std::optional<Palette> palette;

    // Whether a pass needs more than colorValue: the counts themselves, and for smooth colouring
    // their fractions.
    bool usesPalette() const { return smooth || palette.has_value(); }
};

// The palette a colouring looks its colours up in: its own, else the default gradient.
Palette paletteOf(const Colouring& colouring);

// The colour of a pixel with this count (maxIter + 1 or more: it never escaped, and is black in
// a palette) and fraction. Without a palette, colorValue, with its errors for MaxIter 0.
TColor pixelColour(const Colouring& colouring, const Palette& palette, std::int64_t count,
                   float fraction, std::int64_t maxIter);

} // namespace fractal
