/*
 * Runs a render pass that keeps its counts, and sends the coloured pixels to a sink. The default
 * mode counts the whole picture first and colours it afterwards. Deep mode colours each pixel by
 * its count as it settles, then for smooth colouring works out the fractions and draws every pixel
 * again. Both return the counts, so that they can be coloured anew.
 */
#include "ui/colour_pass.h"

#include "colour/count_pass.h"
#include "colour/smooth_count.h"
#include "deep/escape_shade.h"
#include "engine/error.h"
#include "engine/escape_point.h"

#include <vector>

namespace fractal {

namespace {

EscapeCounts emptyCounts(PictureSize size, int maxIter) {
    EscapeCounts counts{size, maxIter, {}, {}};
    // Sized in full beforehand, since the deep pass stores each count by index.
    counts.counts.resize(static_cast<std::size_t>(size.width) * size.height);
    return counts;
}

TColor colourOf(const Colouring& colouring, const Palette& palette, std::int64_t count,
                float fraction, int maxIter) {
    // A negative count marks a pixel left unproven, which gets a fixed colour whatever the
    // palette.
    return count >= 0 ? pixelColour(colouring, palette, count, fraction, maxIter) : kUnprovenColor;
}

} // namespace

EscapeCounts countPicture(const View& view, const RenderInputs& in, const ProgressSink& progress,
                          const PixelSink& pixel, const RenderOptions& options,
                          const Colouring& colouring) {
    EscapeCounts result = countView(view, in, progress, options, colouring.smooth);
    colourCounts(result, colouring, pixel);
    return result;
}

DeepCounts countDeepPicture(const DeepView& view, const DeepInputs& in,
                            const ProgressSink& progress, const PixelSink& pixel,
                            const ColourBlockSink& block, DeepRenderOptions options,
                            const Colouring& colouring) {
    // As fractal-render --deep says it, before any work.
    if (in.maxIter == 0)
        throw Error(kInvalidOperation);
    const PictureSize size = options.size;
    DeepCounts result{emptyCounts(size, in.maxIter), 0};
    EscapeCounts& counts = result.counts;
    const Palette palette = paletteOf(colouring);
    // A picture inside the known components escapes nowhere: nothing to shade, no orbit.
    const bool interiorOnly = everyPixelInKnownComponent(view, in, size);
    // The fractions' replay costs about what the pass costs: the pass takes the first half of
    // the progress, and a stop asked for during it is seen before the replay.
    const bool replays = colouring.smooth && !interiorOnly;
    // A pass position of 80 is reported as 40, leaving 50 to 100 for the replay.
    const ProgressSink passProgress =
        replays ? ProgressSink([&](int position) { progress(position / 2); }) : progress;
    // Made here and handed to the pass through options, because the replay below needs the same
    // orbit once the pass is over.
    if (replays)
        options.reference = referenceOrbitFor(view, in, size, [&] { passProgress(0); });
    if (block)
        options.preview = [&](int i, int j, int side, std::int64_t count) {
            // Fractions are not known yet, so 0 stands in for them.
            block(i, j, side, colourOf(colouring, palette, count, 0, in.maxIter));
        };
    result.unprovenPixels = deepCounts(
                                view, in, passProgress,
                                [&](int i, int j, std::int64_t count) {
                                    counts.counts[counts.index(i, j)] = count;
                                    pixel(i, j, colourOf(colouring, palette, count, 0, in.maxIter));
                                },
                                options)
                                .unprovenPixels;
    // With no escapes there is nothing to replay, but smooth colouring still gets one fraction for
    // each count.
    if (colouring.smooth && interiorOnly)
        counts.fractions.assign(counts.counts.size(), 0.0f);
    if (replays) {
        // Reported before the replay starts, so a stop asked for during the pass takes effect
        // here.
        progress(50);
        counts.fractions = smoothFractions(
            deepEscapePoints(view, in, size, *options.reference, counts.counts, options.threads));
        progress(100);
    }
    // Draws over the pass's colours, this time with the fractions.
    if (colouring.smooth)
        colourCounts(counts, colouring, pixel);
    return result;
}

} // namespace fractal
