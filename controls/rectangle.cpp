/*
 * Clips each loop to the picture before it starts, so a rectangle far larger than the picture
 * costs no more than its visible part. The fill covers only the inside, then the rows and the
 * columns between them draw the outline through penPixel.
 */
#include "controls/rectangle.h"

#include <algorithm>

namespace fractal {

namespace {

// Flips red, green and blue but leaves alpha: 0xff102030 becomes 0xffefdfcf, and 0xff102030 again
// the second time.
constexpr QRgb kColorBits = 0x00ffffff;

void penPixel(QImage& picture, int x, int y, PenMode mode) {
    // Needed because the callers clip only the running coordinate; the fixed edge may lie outside.
    if (!picture.valid(x, y))
        return;
    auto* pixel = reinterpret_cast<QRgb*>(picture.scanLine(y)) + x;
    *pixel = mode == PenMode::NotXor ? *pixel ^ kColorBits : qRgb(0, 0, 0);
}

} // namespace

void drawRectangle(QImage& picture, QPoint corner1, QPoint corner2, PenMode mode) {
    const int left = std::min(corner1.x(), corner2.x());
    // Corners (2, 1) and (6, 4) give columns 2 to 5 and rows 1 to 3.
    const int right = std::max(corner1.x(), corner2.x()) - 1;
    const int top = std::min(corner1.y(), corner2.y());
    const int bottom = std::max(corner1.y(), corner2.y()) - 1;
    if (right < left || bottom < top)
        return;

    // Only the part inside the picture is visited.
    const int firstX = std::max(left, 0), lastX = std::min(right, picture.width() - 1);
    const int firstY = std::max(top, 0), lastY = std::min(bottom, picture.height() - 1);
    if (mode == PenMode::Copy) {
        for (int y = std::max(top + 1, 0); y <= std::min(bottom - 1, lastY); ++y)
            for (int x = std::max(left + 1, 0); x <= std::min(right - 1, lastX); ++x)
                picture.setPixel(x, y, qRgb(255, 255, 255));
    }
    for (int x = firstX; x <= lastX; ++x) {
        penPixel(picture, x, top, mode);
        // With one row, a second pass would invert its pixels back.
        if (bottom != top)
            penPixel(picture, x, bottom, mode);
    }
    for (int y = std::max(top + 1, firstY); y <= std::min(bottom - 1, lastY); ++y) {
        penPixel(picture, left, y, mode);
        if (right != left)
            penPixel(picture, right, y, mode);
    }
}

} // namespace fractal
