#pragma once

#include "escape.h"
#include "view.h"

#include <functional>

namespace fractal {

using ProgressSink = std::function<void(int position)>;
using PixelSink = std::function<void(int i, int j, TColor color)>;

// One pass over the picture, column by column, top to bottom. Before each pixel the progress
// sink gets its position, then the pixel sink its colour. The first arithmetic error stops the
// pass; what the sinks received stays received.
void renderView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                const PixelSink& pixel);

} // namespace fractal
