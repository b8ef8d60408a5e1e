/*
 * Converts between pixels and the plane rectangle a View holds, computing in Extended and rounding
 * to double when a coordinate is stored. A render asks columnX, rowY or pixelPoint for its
 * coordinates. Zooming, panning and enlarging go the other way: zoomAbout, movedBy and widened
 * only describe a PixelFraction, and zoomTo turns that into the next view, whose zoomed flag then
 * makes applyPreset leave it alone.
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
    // In the default view column 250 of 500 gives -2.1 + 3.0 * 250 / 500 = -0.6.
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
    // Built apart from view because every edge is computed from the old xmin and ymin, and view
    // must stay whole until all four are known.
    View next;
    next.xmin = storeDouble(view.xmin + (Extended(x0) * dx) / kWidth);
    next.xmax = storeDouble(view.xmin + (Extended(x1) * dx) / kWidth);
    next.ymin = storeDouble(view.ymin + (Extended(y0) * dy) / kHeight);
    next.ymax = storeDouble(view.ymin + (Extended(y1) * dy) / kHeight);
    next.zoomed = true;
    view = next;
}

void zoomTo(View& view, const PixelFraction& rect) {
    const double dx = storeDouble(Extended(view.xmax) - view.xmin);
    const double dy = storeDouble(Extended(view.ymax) - view.ymin);
    // The denominator goes into the divisor, so with 1 this is the integer overload's formula.
    const Extended across = Extended(kWidth) * static_cast<double>(rect.denominator);
    const Extended down = Extended(kHeight) * static_cast<double>(rect.denominator);
    const auto at = [](double low, double span, long k, Extended count) {
        return storeDouble(low + (Extended(static_cast<double>(k)) * span) / count);
    };
    View next;
    next.xmin = at(view.xmin, dx, rect.x0, across);
    next.xmax = at(view.xmin, dx, rect.x1, across);
    next.ymin = at(view.ymin, dy, rect.y0, down);
    next.ymax = at(view.ymin, dy, rect.y1, down);
    next.zoomed = true;
    view = next;
}

// x0 = p (m - s) / m and x1 = (p (m - s) + 500 s) / m, the point p = x / denominator: the
// distances from p to both edges shrink by s / m.
PixelFraction zoomAbout(long x, long y, long denominator, long magnify, long shrink) {
    // Magnify 2, shrink 1 about (250, 200) gives (250, 200)-(750, 600) over 2, the pixels 125 to
    // 375 by 100 to 300. Zooming out makes this negative, which puts corners outside the picture.
    const long towards = magnify - shrink;
    return {x * towards, y * towards, x * towards + kWidth * shrink * denominator,
            y * towards + kHeight * shrink * denominator, denominator * magnify};
}

PixelFraction movedBy(long dx, long dy, long denominator) {
    return {dx, dy, dx + kWidth * denominator, dy + kHeight * denominator, denominator};
}

PixelFraction widened(PictureSize size) {
    // A width of 501 gives -1 to 1001 in halves, so -0.5 to 500.5.
    return {kWidth - size.width, kHeight - size.height, kWidth + size.width, kHeight + size.height,
            2};
}

} // namespace fractal
