#pragma once

#include "engine/color_value.h"
#include "engine/escape.h"
#include "engine/kernel_dispatch.h"
#include "engine/view.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace fractal {

using ProgressSink = std::function<void(int position)>;
using PixelSink = std::function<void(int i, int j, TColor color)>;
using PixelCountSink = std::function<void(int i, int j, std::int64_t count)>;

struct RenderOptions {
    int threads = 0;              // 0: schedulableCores(); the programs give usableCores()
    bool plain = false;           // the one-pixel-at-a-time loop, kept as the reference
    bool detectCycles = true;     // off only to measure the bare step
    std::optional<Kernel> kernel; // the lanes; none: widestKernel(). Must be available.
    PictureSize size;
    // When set, each pixel's count goes here in place of its colour to the pixel sink, for
    // colourings of their own: the pass is the same.
    PixelCountSink counts;
    // A stop asked for here ends the pass within milliseconds, even while the calling thread
    // waits for a block of columns that takes minutes: renderView then throws PassStopped. The
    // progress sink may stop it too, but it is called only before each pixel is sent.
    std::stop_token stop;
};

struct PassStopped {};

// One pass over the picture, column by column, top to bottom. Before each pixel the progress
// sink gets its position, then the pixel sink its colour, both on the calling thread and in that
// order, however many threads compute. The first arithmetic error in that order stops the pass
// with its message; what the sinks received stays received, and nothing after it is sent. An
// exception on a worker (out of memory) ends the pass on the calling thread the same way.
void renderView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                const PixelSink& pixel, const RenderOptions& options = {});

} // namespace fractal
