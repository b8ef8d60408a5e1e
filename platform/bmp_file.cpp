/*
 * Writes pictures as 32-bit BMP files and recognises files it wrote before. One template,
 * writeBmp, produces the header and rows for both the in-memory and the file version, which differ
 * only in where the bytes go. The size check must come first, because the header's 32-bit
 * arithmetic relies on it, and bmpHeader also serves as the pattern a saved file is compared with.
 */
#include "platform/bmp_file.h"

#include "engine/error.h"
#include "platform/messages.h"
#include "platform/output_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fractal {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kBitsPerPixel = 32;

// Lowest byte first whatever the machine's own order; out is left just past the bytes written.
void put16(char*& out, std::uint16_t value) {
    for (int k = 0; k < 2; ++k)
        *out++ = static_cast<char>(value >> 8 * k);
}

// 0x00112233 becomes the bytes 33 22 11 00.
void put32(char*& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        *out++ = static_cast<char>(value >> 8 * k);
}

constexpr std::uint64_t kLargestFile = 0xffffffffu;

} // namespace

void checkBmpSize(PictureSize size) {
    // Widened before the product, which could overflow an int. The limit works out at 1073741810
    // pixels.
    const auto pixels = static_cast<std::uint64_t>(size.width) * size.height;
    if (pixels * 4 + kFileHeaderSize + kInfoHeaderSize > kLargestFile)
        throw Error(messages::tooLargeForBmp(size));
}

namespace {

constexpr std::uint32_t kOffBits = kFileHeaderSize + kInfoHeaderSize;
using BmpHeader = std::array<char, kOffBits>;

// The headers this program writes for a picture of the size. The caller has checked the size.
BmpHeader bmpHeader(PictureSize size) {
    const auto width = static_cast<std::uint32_t>(size.width);
    const auto height = static_cast<std::uint32_t>(size.height);
    // Cannot wrap for a checked size: 500 x 400 gives 800000, and a file size of 800054.
    const std::uint32_t imageSize = width * 4 * height; // 32-bit rows need no padding
    BmpHeader header;
    char* out = header.data();
    *out++ = 'B';
    *out++ = 'M';
    put32(out, kOffBits + imageSize); // bfSize
    put32(out, 0);                    // bfReserved1, bfReserved2
    put32(out, kOffBits);
    put32(out, kInfoHeaderSize);
    put32(out, width);
    put32(out, height); // positive: bottom row first
    put16(out, 1);      // biPlanes
    put16(out, kBitsPerPixel);
    put32(out, 0); // biCompression: none
    put32(out, imageSize);
    put32(out, 0); // biXPelsPerMeter
    put32(out, 0); // biYPelsPerMeter
    put32(out, 0); // biClrUsed
    put32(out, 0); // biClrImportant
    return header;
}

// Gives the file row by row to put(bytes, size). The caller has checked the size.
template <typename Put> void writeBmp(const PixelRows& pixels, Put put) {
    const BmpHeader header = bmpHeader({pixels.width, pixels.height});
    put(header.data(), header.size());

    const auto width = static_cast<std::uint32_t>(pixels.width);
    const std::uint32_t rowSize = width * 4;
    std::vector<char> row(rowSize);
    // Runs from the last row up, to match the positive height in the header.
    for (int y = pixels.height - 1; y >= 0; --y) {
        const std::uint32_t* pixel = pixels.row(y);
        char* out = row.data();
        for (std::uint32_t x = 0; x < width; ++x)
            put32(out, pixel[x] & 0x00ffffff); // blue, green, red, then a zero byte
        put(row.data(), rowSize);
    }
}

std::uint64_t fileSize(PictureSize size) {
    return kOffBits + std::uint64_t(size.width) * std::uint64_t(size.height) * 4;
}

} // namespace

std::string encodeBmp(const PixelRows& pixels) {
    checkBmpSize({pixels.width, pixels.height});
    std::string bmp;
    bmp.reserve(fileSize({pixels.width, pixels.height}));
    writeBmp(pixels, [&](const char* bytes, std::size_t size) { bmp.append(bytes, size); });
    return bmp;
}

void saveBmp(const PixelRows& pixels, const std::string& fileName) {
    // Checked before the OutputFile is made, so a picture too large throws without touching the
    // file.
    checkBmpSize({pixels.width, pixels.height});
    OutputFile file(fileName);
    // Whole rows gathered into large writes: few system calls, and no second copy of a large
    // picture.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string chunk;
    chunk.reserve(std::min<std::size_t>(kChunk, fileSize({pixels.width, pixels.height})));
    writeBmp(pixels, [&](const char* bytes, std::size_t size) {
        // Flushes before the row that would pass 1 MiB: at 500 pixels wide, the first write holds
        // the header and 524 rows, 1048054 bytes. The test for an empty chunk avoids an empty
        // write when a single row is larger than the limit; such a row is gathered whole.
        if (chunk.size() + size > kChunk && !chunk.empty()) {
            file.write(chunk.data(), chunk.size());
            chunk.clear();
        }
        chunk.append(bytes, size);
    });
    // The last rows are still in the chunk here and must go out before the commit.
    file.write(chunk.data(), chunk.size());
    file.commit();
}

bool isWholeBmp(const std::string& fileName, PictureSize size) {
    // Turns away sizes bmpHeader cannot describe, since its arithmetic needs a checked size.
    if (size.width <= 0 || size.height <= 0 || fileSize(size) > kLargestFile)
        return false;
    std::FILE* file = openSavedFile(fileName);
    if (file == nullptr)
        return false;
    BmpHeader header;
    const bool headerRead = std::fread(header.data(), 1, header.size(), file) == header.size();
    // A failed ftell gives -1, which becomes a huge unsigned number and matches no size.
    const bool sized =
        std::fseek(file, 0, SEEK_END) == 0 && std::uint64_t(std::ftell(file)) == fileSize(size);
    std::fclose(file);
    // Every header byte must agree, so a valid BMP with, say, a resolution filled in is refused.
    // The pixels themselves are not compared.
    return headerRead && sized && header == bmpHeader(size);
}

} // namespace fractal
