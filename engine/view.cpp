/*
 * Converts between pixels of the picture and points of the plane. pixelPoint, columnX and rowY go
 * from a pixel to its point, while zoomTo turns a pixel rectangle into the next View and marks it
 * zoomed, after which applyPreset leaves it alone. Sums are formed in Extended and go through
 * storeDouble as they become doubles.
 */
#include "engine/view.h"

#include "engine/extended.h"

#include <utility>

namespace fractal {

void applyPreset(View& view, int type) {
    if (view.zoomed)
        return;
    if (type == kMandelbrot) {
        view.xmin = -2.1;
        view.xmax = 0.9;
        view.ymin = -1.2;
        view.ymax = 1.2;
    } else if (type == kJulia) {
        view.xmin = -2.0;
        view.xmax = 2.0;
        view.ymin = -1.6;
        view.ymax = 1.6;
    }
}

double columnX(const View& view, int i, PictureSize size) {
    return storeDouble(view.xmin + ((Extended(view.xmax) - view.xmin) * i) / size.width);
}

double rowY(const View& view, int j, PictureSize size) {
    return storeDouble(view.ymin + ((Extended(view.ymax) - view.ymin) * j) / size.height);
}

Point pixelPoint(const View& view, int i, int j, PictureSize size) {
    return {columnX(view, i, size), rowY(view, j, size)};
}

PixelRect ordered(PixelRect rect) {
    if (rect.x0 > rect.x1)
        std::swap(rect.x0, rect.x1);
    if (rect.y0 > rect.y1)
        std::swap(rect.y0, rect.y1);
    return rect;
}

void zoomTo(View& view, int x0, int y0, int x1, int y1) {
    // Unlike pixelPoint, the spans are rounded to double before they are scaled.
    const double dx = storeDouble(Extended(view.xmax) - view.xmin);
    const double dy = storeDouble(Extended(view.ymax) - view.ymin);
    // The edges are all computed from the old view, so they gather in next and replace it only at
    // the end.
    View next;
    // In the Mandelbrot preset, x0 = 125 gives -2.1 + 125 * 3 / 500 = -1.35.
    next.xmin = storeDouble(view.xmin + (Extended(x0) * dx) / kWidth);
    next.xmax = storeDouble(view.xmin + (Extended(x1) * dx) / kWidth);
    next.ymin = storeDouble(view.ymin + (Extended(y0) * dy) / kHeight);
    next.ymax = storeDouble(view.ymin + (Extended(y1) * dy) / kHeight);
    next.zoomed = true;
    view = next;
}

} // namespace fractal
