#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "engine/render.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace fractal {

class ReferenceOrbit;

struct DeepRenderOptions {
    int threads = 0; // 0: schedulableCores(); the programs give usableCores()
    PictureSize size;
    bool approximate = true; // skip steps by approximation where its bound allows
    // An orbit made beforehand by referenceOrbitFor, in place of one at the view's centre: a
    // film's, at its target, serves every frame, since each frame holds the target.
    std::shared_ptr<const ReferenceOrbit> reference = nullptr;
};

// The orbit a pass over the view at this size iterates at its centre, for its MaxIter, with bits
// to spare past the pixels' precision. A deeper view's orbit serves a shallower one with the same
// type and origin; tick is ReferenceOrbit's.
std::shared_ptr<const ReferenceOrbit> referenceOrbitFor(const DeepView& view, const DeepInputs& in,
                                                        PictureSize size,
                                                        const std::function<void()>& tick = {});

// What a deep pass did, for the benchmark and the curious.
struct DeepStatistics {
    mpfr_prec_t pixelPrecision = 0;     // pixel spacing + 64 bits: direct iteration's precision
    mpfr_prec_t referencePrecision = 0; // the reference orbit's
    std::int64_t referenceLength = 0;   // points kept
    double referenceSeconds = 0;
    std::int64_t precisePixels = 0; // pixels settled in double-double, past what doubles could
    std::int64_t directPixels = 0;  // pixels the bounds could not settle, iterated directly
};

using CountSink = std::function<void(int i, int j, std::int64_t count)>;

// Every pixel's count: perturbation settles a pixel only when its error bound proves the exact
// count (see PixelOrbit), the rest are iterated directly, from the pixel precision up until more
// bits change nothing (SettledDirectIteration). So the counts do not depend on the reference
// orbit, only the time does. Pixels are handed over column by column, top to bottom, each after
// its progress position, on the calling thread, as renderView does. While the reference is
// iterated or a column computed, the position reached is reported again every few tens of
// milliseconds: a progress sink that throws stops a pass of minutes promptly.
DeepStatistics deepCounts(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const CountSink& count, const DeepRenderOptions& options = {});

// The same pass with the default mode's colours, through renderView's sinks and in its order.
DeepStatistics renderDeep(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const PixelSink& pixel, const DeepRenderOptions& options = {});

} // namespace fractal
