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
    if (!request.palette.empty() || request.density || request.offset) {
        Palette palette = request.palette.empty() ? *builtInPalette(kDefaultPalette)
                                                  : readPalette(request.palette);
        palette.density = request.density.value_or(palette.density);
        palette.offset = request.offset.value_or(palette.offset);
        colouring.palette = std::move(palette);
    }
    return colouring;
}

EscapeCounts countView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                       const RenderOptions& options, bool fractions) {
    EscapeCounts result{options.size, in.maxIter, {}, {}};
    result.counts.resize(static_cast<std::size_t>(options.size.width) * options.size.height);
    RenderOptions counting = options;
    counting.counts = [&](int i, int j, std::int64_t count) {
        result.counts[result.index(i, j)] = count;
    };
    renderView(
        view, in, progress, [](int, int, TColor) {}, counting);
    if (fractions)
        result.fractions =
            smoothFractions(escapePoints(view, in, options.size, result.counts, options.threads));
    return result;
}

std::vector<float> smoothFractions(const std::vector<EscapePoint>& points) {
    std::vector<float> fractions(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        fractions[k] = points[k].squaredDistance == 0
                           ? 0.0f
                           : smoothFraction(points[k].squaredDistance, points[k].bound);
    return fractions;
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
    const Palette palette = paletteOf(colouring);
    for (int i = 0; i < counts.size.width; ++i) {
        for (int j = 0; j < counts.size.height; ++j) {
            const std::size_t k = counts.index(i, j);
            picture.setPixelColor(i, j,
                                  counts.proven(k)
                                      ? pixelColour(colouring, palette, counts.counts[k],
                                                    counts.fraction(k), counts.maxIter)
                                      : kUnprovenColor);
        }
    }
}

} // namespace fractal
