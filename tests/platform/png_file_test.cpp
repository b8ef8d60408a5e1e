#include "engine/error.h"
#include "platform/bitmap.h"
#include "platform/png_file.h"
#include "tests/support/png_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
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

// The location deep-zoom programs read from a picture: a tEXt chunk keyed Comment, line ends kept;
// without a comment the file is what it always was.
TEST(PngComment, ReadsBackAsWrittenAndIsAbsentWithoutOne) {
    const std::uint32_t pixels[] = {0x112233, 0x445566};
    const std::string location = "Re: -0.75\r\nIm: 0.1\r\nZoom: 1e50\r\n";
    const std::string withComment = testing::TempDir() + "png_comment_with.png";
    const std::string without = testing::TempDir() + "png_comment_without.png";
    savePng(PixelRows{pixels, 2, 2, 1}, withComment, location);
    savePng(PixelRows{pixels, 2, 2, 1}, without);
    EXPECT_EQ(readPngComment(withComment), location);
    EXPECT_EQ(readPngComment(without), std::nullopt);
    EXPECT_EQ(encodePng(PixelRows{pixels, 2, 2, 1}, ""), encodePng(PixelRows{pixels, 2, 2, 1}));
    const std::string encoded = encodePng(PixelRows{pixels, 2, 2, 1}, location);
    EXPECT_NE(encoded.find("tEXtComment"), std::string::npos);
    EXPECT_EQ(decodePng(encoded).pixels, (std::vector<std::uint32_t>{0x112233, 0x445566}));
    std::remove(withComment.c_str());
    std::remove(without.c_str());
}

TEST(PngComment, AFileThatIsNoPngIsAnError) {
    const std::string name = testing::TempDir() + "png_comment_not.png";
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fputs("not a picture", file);
    std::fclose(file);
    EXPECT_THROW(readPngComment(name), Error);
    std::remove(name.c_str());
    EXPECT_THROW(readPngComment(name), Error);
}
