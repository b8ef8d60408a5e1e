#include "platform/bitmap.h"
#include "platform/png_file.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

using namespace fractal;

// Every channel distinct, so a swapped or shifted channel shows; the high byte is not alpha.
TEST(EncodePng, DecodesToTheSamePixels) {
    const std::uint32_t pixels[] = {
        0x00010203, 0xff0a141e, 0x12fe8001, //
        0x00ffffff, 0x7f000000, 0x00804020, //
    };
    const std::string png = encodePng(PixelRows{pixels, 3, 3, 2});
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                          static_cast<int>(png.size()), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(image.hasAlphaChannel());
    ASSERT_EQ(image.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y), 0xff000000u | (pixels[3 * y + x] & 0xffffff))
                << x << "," << y;
}

// The rows are read through the stride, as the window's QImage pads them.
TEST(EncodePng, ReadsRowsThroughTheirStride) {
    const std::uint32_t pixels[] = {0x112233, 0xdeadbeef, 0x445566, 0xdeadbeef};
    const std::string png = encodePng(PixelRows{pixels, 2, 1, 2});
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                          static_cast<int>(png.size()), "PNG");
    ASSERT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(image.pixel(0, 0), 0xff112233u);
    EXPECT_EQ(image.pixel(0, 1), 0xff445566u);
}
