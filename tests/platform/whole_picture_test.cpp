/*
 * Checks that isWholePng and isWholeBmp accept a picture file exactly as the encoder made it and
 * refuse it once damaged. Each case encodes a small picture, passes the bytes through a damage
 * function, writes the result to a temporary directory and asks the checker for that format,
 * giving the size it should find. The damage functions take and return the whole file as a string,
 * so one function can serve both formats.
 */
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "platform/png_file.h"
#include "tests/support/files.h"
#include "tests/support/table_cases.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace fractal;
using testsupport::writeFile;

namespace {

// A picture whose rows differ, so that its PNG's compressed stream has something to check.
std::vector<std::uint32_t> pixels(PictureSize size) {
    // The product is taken before the exclusive or: pixel 0 is 0xa05f3c and pixel 1 is 0xa15c39.
    std::vector<std::uint32_t> values;
    for (int k = 0; k < size.width * size.height; ++k)
        values.push_back(std::uint32_t(k) * 0x010305u ^ 0x00a05f3cu);
    return values;
}

std::string encoded(bool png, PictureSize size) {
    // PixelRows is given a pointer into values, so the vector has to live until the encoding is
    // done. The stride equals the width, as the rows have no padding.
    const std::vector<std::uint32_t> values = pixels(size);
    const PixelRows rows{values.data(), size.width, size.width, size.height};
    return png ? encodePng(rows) : encodeBmp(rows);
}

// The sides differ so that anotherSize can swap them: 5 by 7 has as many pixels as 7 by 5 but is
// another picture.
constexpr PictureSize kSize{7, 5};

// The png flag picks the file's extension, the encoder and the checker; the bytes that damage
// returns may still be of the other format.
struct WholeCase {
    std::string name;
    bool png;
    std::function<std::string(std::string)> damage; // what becomes of the whole file
    bool whole;
};

class WholePicture : public testing::TestWithParam<WholeCase> {};

TEST_P(WholePicture, IsOnlyAFileAsTheSaveLeavesIt) {
    const WholeCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(c.png ? "frame.png" : "frame.bmp");
    const std::string bytes = c.damage(encoded(c.png, kSize));
    ASSERT_TRUE(writeFile(path, QByteArray::fromStdString(bytes)));
    const std::string name = path.toStdString();
    EXPECT_EQ(c.png ? isWholePng(name, kSize) : isWholeBmp(name, kSize), c.whole);
}

std::string asIs(std::string bytes) {
    return bytes;
}

std::string emptied(std::string) {
    return "";
}

std::string garbage(std::string) {
    // The length is given because the bytes include a zero, where a string built from the pointer
    // alone would end.
    return std::string("\x89PNG\x42M\x00\x01", 8);
}

std::string lastByteLost(std::string bytes) {
    bytes.pop_back();
    return bytes;
}

std::string halfLost(std::string bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

std::string aByteMore(std::string bytes) {
    return bytes + '\0';
}

std::string middleByteChanged(std::string bytes) {
    // Flipping a bit is sure to change the byte, and the file keeps its length, so a check of the
    // length alone would miss it.
    bytes[bytes.size() / 2] ^= 0x10;
    return bytes;
}

std::string sizeFieldChanged(std::string bytes) {
    // This is the lowest byte of the length recorded in the header, which is now off by one while
    // the real length stays the same.
    bytes[2] ^= 0x01; // bfSize
    return bytes;
}

std::string anotherSize(std::string bytes) {
    // A damage function is given nothing but the bytes, so the format is told from the first one,
    // which is B in a BMP. The result is a sound file of the same format, wrong in its size alone.
    return encoded(bytes.front() != 'B', {kSize.height, kSize.width});
}

std::string otherFormat(std::string bytes) {
    return encoded(bytes.front() == 'B', kSize);
}

// A PNG carries checksums, so a changed byte in its middle shows. A BMP has none, so its case
// changes the size field instead.
INSTANTIATE_TEST_SUITE_P(
    Platform, WholePicture,
    testing::Values(WholeCase{"AWholePng", true, asIs, true},
                    WholeCase{"AWholeBmp", false, asIs, true},
                    WholeCase{"AnEmptyPng", true, emptied, false},
                    WholeCase{"AnEmptyBmp", false, emptied, false},
                    WholeCase{"EightBytesOfGarbageAsPng", true, garbage, false},
                    WholeCase{"EightBytesOfGarbageAsBmp", false, garbage, false},
                    WholeCase{"APngWithoutItsLastByte", true, lastByteLost, false},
                    WholeCase{"ABmpWithoutItsLastByte", false, lastByteLost, false},
                    WholeCase{"HalfAPng", true, halfLost, false},
                    WholeCase{"HalfABmp", false, halfLost, false},
                    WholeCase{"APngAndAByteMore", true, aByteMore, false},
                    WholeCase{"ABmpAndAByteMore", false, aByteMore, false},
                    WholeCase{"APngWithAByteChanged", true, middleByteChanged, false},
                    WholeCase{"ABmpWithItsSizeFieldChanged", false, sizeFieldChanged, false},
                    WholeCase{"APngOfAnotherSize", true, anotherSize, false},
                    WholeCase{"ABmpOfAnotherSize", false, anotherSize, false},
                    WholeCase{"ABmpNamedAsPng", true, otherFormat, false},
                    WholeCase{"APngNamedAsBmp", false, otherFormat, false}),
    testsupport::caseName);

// A missing file gives false, as a damaged one does, and not an exception.
TEST(WholePicture, NoFileIsNone) {
    QTemporaryDir dir;
    const std::string name = dir.filePath("missing.png").toStdString();
    EXPECT_FALSE(isWholePng(name, kSize));
    EXPECT_FALSE(isWholeBmp(name, kSize));
}

} // namespace
