#pragma once

#include "escape.h"

#include <QImage>

namespace fractal {

// The picture a render draws into: kWidth x kHeight, 32-bit RGB, white.
QImage newPicture();

// Draws a colour value the way the canvas resolves it, system colours included.
void setPixelColor(QImage& picture, int i, int j, TColor color);

} // namespace fractal
