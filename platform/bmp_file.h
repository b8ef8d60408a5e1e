#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace fractal {

// The picture as an uncompressed 32-bit BMP: 54-byte header, no colour table, rows bottom-up,
// each pixel blue, green, red, 0.
QByteArray encodeBmp(const QImage& picture);

// Replaces fileName atomically, so a failed save leaves any earlier file as it was. Throws
// Error("Cannot create file <name>") or Error("Stream write error").
void saveBmp(const QImage& picture, const QString& fileName);

} // namespace fractal
