#include "platform/bitmap.h"
#include "platform/png_file.h"
#include "tests/support/png_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace fractal;
using testsupport::decodePng;

// Every channel distinct, so a swapped or shifted channel shows; the high byte is not alpha.
TEST(EncodePng, DecodesToTheSamePixels) {
    const std::uint32_t pixels[] = {
        0x00010203, 0xff0a141e, 0x12fe8001, //
        0x00ffffff, 0x7f000000, 0x00804020, //
    };
    const auto image = decodePng(encodePng(PixelRows{pixels, 3, 3, 2}));
    EXPECT_FALSE(image.alpha);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(image.pixels[k], pixels[k] & 0xffffff) << "pixel " << k;
}

// The rows are read through the stride, as the window's QImage pads them.
TEST(EncodePng, ReadsRowsThroughTheirStride) {
    const std::uint32_t pixels[] = {0x112233, 0xdeadbeef, 0x445566, 0xdeadbeef};
    const auto image = decodePng(encodePng(PixelRows{pixels, 2, 1, 2}));
    ASSERT_EQ(image.width, 1);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x112233, 0x445566}));
}
