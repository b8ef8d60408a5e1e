#include "bmp_file.h"

#include "error.h"

#include <QSaveFile>

#include <cstdint>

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

} // namespace

QByteArray encodeBmp(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t rowSize = width * 4; // 32-bit rows need no padding
    const std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize;
    const std::uint32_t imageSize = rowSize * height;

    QByteArray bmp(static_cast<qsizetype>(offBits + imageSize), Qt::Uninitialized);
    char* out = bmp.data();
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

    for (int row = image.height() - 1; row >= 0; --row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (std::uint32_t col = 0; col < width; ++col)
            put32(out, pixels[col] & 0x00ffffff); // blue, green, red, then a zero byte
    }
    return bmp;
}

void saveBmp(const QImage& picture, const QString& fileName) {
    const QByteArray bmp = encodeBmp(picture);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error("Cannot create file " + fileName.toStdString());
    if (file.write(bmp) != bmp.size() || !file.commit())
        throw Error("Stream write error"); // QSaveFile drops its temporary file
}

} // namespace fractal
