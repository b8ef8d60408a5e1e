#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "engine/render.h"

#include <cstdint>
#include <functional>

namespace fractal {

struct DeepRenderOptions {
    int threads = 0; // 0: every core
    PictureSize size;
    bool approximate = true; // skip steps by bilinear approximation where its bound allows
};

// What a deep pass did, for the benchmark and the curious.
struct DeepStatistics {
    mpfr_prec_t pixelPrecision = 0;     // pixel spacing + 64 bits: direct iteration's precision
    mpfr_prec_t referencePrecision = 0; // the reference orbit's
    std::int64_t referenceLength = 0;   // points kept
    double referenceSeconds = 0;
    std::int64_t directPixels = 0; // pixels the bounds could not settle, iterated directly
};

using CountSink = std::function<void(int i, int j, std::int64_t count)>;

// Every pixel's count, as DirectIteration at the pixel precision defines it wherever the two
// could differ: perturbation settles a pixel only when its error bound proves the same count
// (see PixelOrbit), the rest are iterated directly. Pixels are handed over column by column,
// top to bottom, each after its progress position, on the calling thread, as renderView does.
DeepStatistics deepCounts(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const CountSink& count, const DeepRenderOptions& options = {});

// The same pass with the default mode's colours, through renderView's sinks and in its order.
DeepStatistics renderDeep(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const PixelSink& pixel, const DeepRenderOptions& options = {});

} // namespace fractal
