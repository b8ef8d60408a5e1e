/*
 * Turns the colour options into a Colouring, gives a view the location text its picture carries,
 * and paints finished counts into a bitmap.
 */
#include "cli/colour_job.h"

#include "colour/smooth_count.h"
#include "deep/deep_render.h"
#include "deep/location.h"
#include "engine/error.h"
#include "engine/escape_point.h"
#include "platform/bitmap.h"
#include "platform/number_text.h"
#include "platform/palette_file.h"

namespace fractal {

Colouring colouringOf(const ColourRequest& request) {
    Colouring colouring;
    colouring.smooth = request.smooth;
    // Density and offset are fields of a palette, so giving either one alone brings in the
    // built-in default palette to hold it: a density of 2 with no palette named yields that
    // palette with density 2 and its own offset. With none of the three given, colouring.palette
    // stays unset.
    if (!request.palette.empty() || request.density || request.offset) {
        Palette palette = request.palette.empty() ? *builtInPalette(kDefaultPalette)
                                                  : readPalette(request.palette);
        palette.density = request.density.value_or(palette.density);
        palette.offset = request.offset.value_or(palette.offset);
        colouring.palette = std::move(palette);
    }
    return colouring;
}

std::string pictureLocationText(const DeepView& view, std::int64_t maxIter,
                                std::optional<PictureSize> size) {
    try {
        return locationText(size ? viewLocation(view, maxIter, *size)
                                 : viewLocation(view, maxIter));
    } catch (const Error&) {
        return {};
    }
}

std::string viewLocationText(const View& view, std::int64_t maxIter) {
    return pictureLocationText(*parseDeepView(viewText(view)), maxIter);
}

void drawCounts(Bitmap& picture, const EscapeCounts& counts, const Colouring& colouring) {
    colourCounts(counts, colouring,
                 [&](int i, int j, TColor color) { picture.setPixelColor(i, j, color); });
}

} // namespace fractal
