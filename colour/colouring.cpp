/*
 * Colours a finished pass: colourCounts settles the palette once, then hands the sink a colour for
 * each pixel, and pixelColour picks between the default rule and the gradient.
 */
#include "colour/colouring.h"

namespace fractal {

Palette paletteOf(const Colouring& colouring) {
    return colouring.palette ? *colouring.palette : *builtInPalette(kDefaultPalette);
}

TColor pixelColour(const Colouring& colouring, const Palette& palette, std::int64_t count,
                   float fraction, std::int64_t maxIter) {
    if (!colouring.usesPalette())
        return colorValue(count, maxIter);
    // Tested before the lookup, which would give such a count a gradient colour too: with maxIter
    // 100, 101 is black and 100 still takes the gradient.
    if (count >= neverEscapedCount(maxIter))
        return colourValue(Rgb{});
    const double continuous =
        static_cast<double>(count) + (colouring.smooth ? static_cast<double>(fraction) : 0.0);
    return colourValue(paletteColour(palette, continuous));
}

void colourCounts(const EscapeCounts& counts, const Colouring& colouring, const PixelSink& pixel) {
    // Fetched outside the loops, since the default gradient is built anew on each call.
    const Palette palette = paletteOf(colouring);
    for (int i = 0; i < counts.size.width; ++i)
        for (int j = 0; j < counts.size.height; ++j) {
            const std::size_t k = counts.index(i, j);
            pixel(i, j,
                  counts.proven(k) ? pixelColour(colouring, palette, counts.counts[k],
                                                 counts.fraction(k), counts.maxIter)
                                   : kUnprovenColor);
        }
}

} // namespace fractal
