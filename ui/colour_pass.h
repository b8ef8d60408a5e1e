#pragma once

#include "colour/colouring.h"
#include "colour/escape_counts.h"
#include "deep/deep_render.h"
#include "engine/render.h"

#include <cstdint>
#include <functional>

namespace fractal {

// The window's passes for a colouring of its own, as fractal-render's --colour and --palette
// make them: the pass keeps every count, and for smooth colouring each escape's fraction, so a
// change of palette colours the same counts again without a pass.

// A pixel settled ahead of its turn, for the square of this side that holds it.
using ColourBlockSink = std::function<void(int i, int j, int side, TColor color)>;

// The default mode's pass into counts, and then every pixel drawn in the colouring's colours.
EscapeCounts countPicture(const View& view, const RenderInputs& in, const ProgressSink& progress,
                          const PixelSink& pixel, const RenderOptions& options,
                          const Colouring& colouring);

// Deep mode's pass into counts, each pixel drawn as it is settled (and ahead of its turn, when
// given a block sink) by its count alone; for smooth colouring the fractions come after, from
// the pass's own reference, the pass taking the first half of the progress and their replay the
// second, and every pixel is drawn again with them.
struct DeepCounts {
    EscapeCounts counts;
    std::int64_t unprovenPixels = 0;
};
DeepCounts countDeepPicture(const DeepView& view, const DeepInputs& in,
                            const ProgressSink& progress, const PixelSink& pixel,
                            const ColourBlockSink& block, DeepRenderOptions options,
                            const Colouring& colouring);

} // namespace fractal
