/*
 * Draws rectangles into small images and compares the result pixel by pixel. The NotXor test
 * starts from a patterned picture, counts the changed pixels, checks that each one is inverted,
 * then draws the same rectangle again and expects the pattern back. The Copy test paints over a
 * flat fill, so a pixel that was never written would show the fill colour.
 */
#include "controls/rectangle.h"

#include <gtest/gtest.h>

using namespace fractal;

namespace {

// A picture with a different colour in every pixel, so any stray change shows.
QImage pattern() {
    QImage image(20, 10, QImage::Format_RGB32);
    // The largest channel values, 19 * 12 = 228, 9 * 25 = 225 and 28 * 7 = 196, fit in a byte, so
    // no channel wraps and no two pixels share a colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 12, y * 25, (x + y) * 7));
    return image;
}

// Both images must have the same size, since the loops take their limits from a alone.
int changedPixels(const QImage& a, const QImage& b) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

} // namespace

TEST(NotXorRectangle, InvertsEachOutlinePixelOnceAndTwiceRestores) {
    // The larger coordinates are exclusive: {2, 1} to {7, 5} covers x 2..6 and y 1..4, two rows of
    // 5 and two columns of the 2 pixels between them, 14 in all. For ReachesOutside only the row y
    // = 3 (5 pixels) and the column x = 4 above it (3 pixels) fall inside the picture.
    const struct {
        const char* name;
        QPoint a, b;
        int outline; // pixels inverted
    } cases[] = {
        {"Ordinary", {2, 1}, {7, 5}, 5 * 2 + 2 * 2}, {"ReversedCorners", {7, 5}, {2, 1}, 14},
        {"OnePixelWide", {3, 2}, {4, 8}, 6},         {"OnePixelHigh", {3, 2}, {9, 3}, 6},
        {"SinglePixel", {3, 2}, {4, 3}, 1},          {"ZeroWidth", {3, 2}, {3, 8}, 0},
        {"ZeroHeight", {3, 2}, {9, 2}, 0},           {"SamePoint", {3, 2}, {3, 2}, 0},
        {"ReachesOutside", {-5, -5}, {5, 4}, 5 + 3}, {"AroundThePicture", {-1, -1}, {21, 11}, 0},
    };
    for (const auto& c : cases) {
        QImage image = pattern();
        drawRectangle(image, c.a, c.b, PenMode::NotXor);
        EXPECT_EQ(changedPixels(image, pattern()), c.outline) << c.name;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != pattern().pixel(x, y)) {
                    // The mask flips red, green and blue but leaves the top byte, which is 0xff
                    // for any RGB32 pixel.
                    ASSERT_EQ(image.pixel(x, y), pattern().pixel(x, y) ^ 0x00ffffff) << c.name;
                }
            }
        }
        drawRectangle(image, c.a, c.b, PenMode::NotXor);
        EXPECT_EQ(image, pattern()) << c.name;
    }
}

TEST(CopyRectangle, FramesBlackOverWhiteLeavingOutRightAndBottom) {
    QImage image(6, 5, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    drawRectangle(image, {0, 0}, {6, 5}, PenMode::Copy);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The corner {6, 5} is exclusive, so the frame's last column is 5 and its last row is
            // 4.
            const bool edge = x == 0 || y == 0 || x == 5 || y == 4;
            EXPECT_EQ(image.pixel(x, y), edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << x << "," << y;
        }
    }
}
