#pragma once

#include "colour/colouring.h"
#include "colour/escape_counts.h"
#include "deep/deep_view.h"

#include <optional>
#include <string>

namespace fractal {

class Bitmap;

// --colour, --palette, --density, --offset and --print-palette as given.
struct ColourRequest {
    bool smooth = false;
    std::string palette; // a built-in name or a file; empty: none given
    std::optional<double> density;
    std::optional<double> offset;
    bool printPalette = false;

    // Whether anything but the window's colours is asked for.
    bool any() const { return smooth || !palette.empty() || density || offset; }
};

// The colouring asked for, its palette read (platform/palette_file.h) and its cycle as given.
Colouring colouringOf(const ColourRequest& request);

// The .kfr text of a default-mode view, each bound read as the decimal its shortest text gives,
// for the files that carry their location.
std::string viewLocationText(const View& view, std::int64_t maxIter);
// The location a picture of the view carries; none where no location gives the view back (a
// view of no height, or one at the depth limit), which leaves the picture without one. With the
// picture's size (deep mode's), a view whose pixels are not square carries its Ratio.
std::string pictureLocationText(const DeepView& view, std::int64_t maxIter,
                                std::optional<PictureSize> size = std::nullopt);

// Draws every pixel of the counts in the colouring's colours.
void drawCounts(Bitmap& picture, const EscapeCounts& counts, const Colouring& colouring);

} // namespace fractal
