#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <string>

namespace fractal {

// The picture as an uncompressed 32-bit BMP: 54-byte header, no colour table, rows bottom-up,
// each pixel blue, green, red, 0.
QByteArray encodeBmp(const QImage& picture);

// Throws Error when a picture of this size cannot be a BMP file: its size fields are 32 bits.
void checkBmpSize(QSize size);

// Saves to the file the name's bytes lead to, as OutputFile does. Throws
// Error("Cannot create file <name>") or Error("Stream write error").
void saveBmp(const QImage& picture, const std::string& fileName);

} // namespace fractal
