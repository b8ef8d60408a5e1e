#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

namespace fractal {

// The picture as a PNG file: the same pixels as its BMP, losslessly.
QByteArray encodePng(const QImage& picture);

// Saves the PNG as saveBmp saves a BMP. Throws Error("Cannot create file <name>") or
// Error("Stream write error").
void savePng(const QImage& picture, const std::string& fileName);

} // namespace fractal
