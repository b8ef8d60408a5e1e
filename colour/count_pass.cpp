/*
 * Runs the default render for its counts alone, dropping the colours it draws, and derives the
 * fractions from them afterwards when asked.
 */
#include "colour/count_pass.h"

#include "colour/smooth_count.h"
#include "engine/escape_point.h"

namespace fractal {

EscapeCounts countView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                       const RenderOptions& options, bool fractions) {
    EscapeCounts result{options.size, in.maxIter, {}, {}};
    result.counts.resize(static_cast<std::size_t>(options.size.width) * options.size.height);
    RenderOptions counting = options;
    // Replaces a counts sink the caller may have set in its options, in the copy only.
    counting.counts = [&](int i, int j, std::int64_t count) {
        result.counts[result.index(i, j)] = count;
    };
    renderView(
        view, in, progress, [](int, int, TColor) {}, counting);
    // Needs the whole counts array, so it follows the render.
    if (fractions)
        result.fractions =
            smoothFractions(escapePoints(view, in, options.size, result.counts, options.threads));
    return result;
}

} // namespace fractal
