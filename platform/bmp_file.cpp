#include "platform/bmp_file.h"

#include "engine/error.h"
#include "platform/output_file.h"

#include <cstdint>
#include <string>

namespace fractal {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kBitsPerPixel = 32;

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

void checkBmpSize(QSize size) {
    const auto pixels = static_cast<std::uint64_t>(size.width()) * size.height();
    if (pixels * 4 + kFileHeaderSize + kInfoHeaderSize > kLargestFile)
        throw Error("A picture of " + std::to_string(size.width()) + "x" +
                    std::to_string(size.height()) + " pixels is too large for a BMP file");
}

namespace {

// Writes the file row by row through put(bytes, size), so a large picture needs no second copy
// in memory. The caller has checked the size.
template <typename Put> void writeBmp(const QImage& picture, Put put) {
    const auto width = static_cast<std::uint32_t>(picture.width());
    const auto height = static_cast<std::uint32_t>(picture.height());
    const std::uint32_t rowSize = width * 4; // 32-bit rows need no padding
    const std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize;
    const std::uint32_t imageSize = rowSize * height;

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

    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray row(static_cast<qsizetype>(rowSize), Qt::Uninitialized);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        out = row.data();
        for (std::uint32_t x = 0; x < width; ++x)
            put32(out, pixels[x] & 0x00ffffff); // blue, green, red, then a zero byte
        put(row.constData(), rowSize);
    }
}

} // namespace

QByteArray encodeBmp(const QImage& picture) {
    checkBmpSize(picture.size());
    QByteArray bmp;
    writeBmp(picture, [&](const char* bytes, std::size_t size) {
        bmp.append(bytes, static_cast<qsizetype>(size));
    });
    return bmp;
}

void saveBmp(const QImage& picture, const std::string& fileName) {
    checkBmpSize(picture.size());
    OutputFile file(fileName);
    writeBmp(picture, [&](const char* bytes, std::size_t size) { file.write(bytes, size); });
    file.commit();
}

} // namespace fractal
