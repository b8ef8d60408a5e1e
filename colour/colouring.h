#pragma once

#include "colour/escape_counts.h"
#include "colour/palette.h"
#include "engine/color_value.h"
#include "engine/render.h"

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

// The colour of a pixel without a proven count: pure blue, which no count's colour has (theirs
// have no blue, see colorValue).
inline constexpr TColor kUnprovenColor = 0xFF0000;

// Every pixel of the counts in the colouring's colours, column by column; an unproven one in
// kUnprovenColor.
void colourCounts(const EscapeCounts& counts, const Colouring& colouring, const PixelSink& pixel);

} // namespace fractal
