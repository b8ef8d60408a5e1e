#include "bmp_file.h"

#include "error.h"

#include <QBuffer>
#include <QSaveFile>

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

// Writes the file row by row, so a large picture needs no second copy in memory. The caller
// has checked the size.
bool writeBmp(QIODevice& device, const QImage& picture) {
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
    if (device.write(header, sizeof header) != qint64{sizeof header})
        return false;

    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray row(static_cast<qsizetype>(rowSize), Qt::Uninitialized);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        out = row.data();
        for (std::uint32_t x = 0; x < width; ++x)
            put32(out, pixels[x] & 0x00ffffff); // blue, green, red, then a zero byte
        if (device.write(row) != row.size())
            return false;
    }
    return true;
}

} // namespace

QByteArray encodeBmp(const QImage& picture) {
    checkBmpSize(picture.size());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeBmp(buffer, picture);
    return buffer.data();
}

void saveBmp(const QImage& picture, const QString& fileName) {
    checkBmpSize(picture.size());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error("Cannot create file " + fileName.toStdString());
    if (!writeBmp(file, picture) || !file.commit())
        throw Error("Stream write error"); // QSaveFile drops its temporary file
}

} // namespace fractal
