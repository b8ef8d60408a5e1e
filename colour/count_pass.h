#pragma once

#include "colour/escape_counts.h"
#include "engine/render.h"

namespace fractal {

// The default mode's pass, keeping each pixel's count, and its fraction when asked: smooth
// colouring and EXR files need them. Its pixels are the caller's to colour (colourCounts).
EscapeCounts countView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                       const RenderOptions& options, bool fractions);

} // namespace fractal
