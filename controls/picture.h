#pragma once

#include "engine/color_value.h"
#include "engine/escape.h"
#include "engine/view.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

namespace fractal {

// The picture a render draws into in the window: 32-bit RGB, white, the window's size unless
// asked. Throws Error when there is no memory for it.
QImage newPicture(QSize size = QSize(kWidth, kHeight));

// Draws a colour value the way the canvas resolves it, system colours included.
void setPixelColor(QImage& picture, int i, int j, TColor color);

// The picture as a BMP file's bytes, and saved as one, through the file writers.
QByteArray encodeBmp(const QImage& picture);
void saveBmp(const QImage& picture, const std::string& fileName);

// Saved as a PNG when the name ends in ".png", in any case, else as a BMP whatever the name. A
// PNG carries the comment, when given, in its Comment text (platform/png_file.h).
void savePicture(const QImage& picture, const QString& fileName, const std::string& comment = {});

} // namespace fractal
