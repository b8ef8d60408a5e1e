#include "render.h"

namespace fractal {

void renderView(const View& view, const RenderInputs& in, const ProgressSink& progress,
                const PixelSink& pixel) {
    const EscapeTest test = escapeTest(in);
    for (int i = 0; i < kWidth; ++i) {
        for (int j = 0; j < kHeight; ++j) {
            progress(progressValue(i, j));
            const Point p = pixelPoint(view, i, j);
            const std::int64_t count = escapeCount(startOrbit(in, p.x, p.y), test, in.maxIter);
            pixel(i, j, colorValue(count, in.maxIter));
        }
    }
}

} // namespace fractal
