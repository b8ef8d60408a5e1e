/*
 * Writes a picture as a BMP, into a string or into a file. encodeBmp and saveBmp check the size
 * first, because writeBmp computes in 32 bits, and then give writeBmp a callback that receives the
 * header and after it one row per call. saveBmp gathers these pieces into chunks and commits the
 * OutputFile only after the last write.
 */
#include "platform/bmp_file.h"

#include "engine/error.h"
#include "platform/messages.h"
#include "platform/output_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fractal {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kBitsPerPixel = 32;

// Low byte first whatever the machine's own byte order: 0x1234 becomes 34 12. The caller's pointer
// moves past the bytes written.
void put16(char*& out, std::uint16_t value) {
    for (int k = 0; k < 2; ++k)
        *out++ = static_cast<char>(value >> 8 * k);
}

void put32(char*& out, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        *out++ = static_cast<char>(value >> 8 * k);
}

constexpr std::uint64_t kLargestFile = 0xffffffffu;

} // namespace

void checkBmpSize(PictureSize size) {
    // Widened before multiplying, so the product cannot wrap. 32768 x 32768 needs 4294967296 bytes
    // for its pixels alone, one more than the limit, and is refused.
    const auto pixels = static_cast<std::uint64_t>(size.width) * size.height;
    if (pixels * 4 + kFileHeaderSize + kInfoHeaderSize > kLargestFile)
        throw Error(messages::tooLargeForBmp(size));
}

namespace {

// Gives the file row by row to put(bytes, size). The caller has checked the size.
template <typename Put> void writeBmp(const PixelRows& pixels, Put put) {
    const auto width = static_cast<std::uint32_t>(pixels.width);
    const auto height = static_cast<std::uint32_t>(pixels.height);
    const std::uint32_t rowSize = width * 4; // 32-bit rows need no padding
    const std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize;
    const std::uint32_t imageSize = rowSize * height;

    // The fields below fill this exactly: 14 bytes up to offBits, then 40. Their order and widths
    // are the format itself.
    char header[kFileHeaderSize + kInfoHeaderSize];
    char* out = header;
    *out++ = 'B';
    *out++ = 'M';
    put32(out, offBits + imageSize); // bfSize
    put32(out, 0);                   // bfReserved1, bfReserved2
    put32(out, offBits);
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
    put(header, sizeof header);

    std::vector<char> row(rowSize);
    for (int y = pixels.height - 1; y >= 0; --y) {
        const std::uint32_t* pixel = pixels.row(y);
        // The same buffer serves each row, so put has to use up the bytes before it returns.
        out = row.data();
        for (std::uint32_t x = 0; x < width; ++x)
            put32(out, pixel[x] & 0x00ffffff); // blue, green, red, then a zero byte
        put(row.data(), rowSize);
    }
}

std::size_t fileSize(const PixelRows& pixels) {
    return kFileHeaderSize + kInfoHeaderSize +
           static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4;
}

} // namespace

std::string encodeBmp(const PixelRows& pixels) {
    checkBmpSize({pixels.width, pixels.height});
    std::string bmp;
    bmp.reserve(fileSize(pixels));
    writeBmp(pixels, [&](const char* bytes, std::size_t size) { bmp.append(bytes, size); });
    return bmp;
}

void saveBmp(const PixelRows& pixels, const std::string& fileName) {
    checkBmpSize({pixels.width, pixels.height});
    OutputFile file(fileName);
    // Whole rows gathered into large writes: few system calls, and no second copy of a large
    // picture.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string chunk;
    chunk.reserve(std::min<std::size_t>(kChunk, fileSize(pixels)));
    writeBmp(pixels, [&](const char* bytes, std::size_t size) {
        // Flushes before an append would pass 1 MiB, so writes end on row boundaries. A row of
        // more than 262144 pixels exceeds that by itself and goes out whole.
        if (chunk.size() + size > kChunk && !chunk.empty()) {
            file.write(chunk.data(), chunk.size());
            chunk.clear();
        }
        chunk.append(bytes, size);
    });
    // The callback never flushes what it has just appended, so the tail is still waiting here.
    file.write(chunk.data(), chunk.size());
    file.commit();
}

} // namespace fractal
