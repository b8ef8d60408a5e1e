#pragma once

#include <QImage>
#include <QPoint>

namespace fractal {

// How the outline meets the picture: copy draws it black over a white fill; not-xor inverts
// each outline pixel and leaves the inside alone, so drawing it twice restores the picture.
enum class PenMode { Copy, NotXor };

// A rectangle with the desktop's classic rules: the corners are ordered, the right and bottom
// edges are left out, and nothing is drawn when the width or the height is 0. Every outline
// pixel is drawn exactly once; pixels outside the picture are skipped.
void drawRectangle(QImage& picture, QPoint corner1, QPoint corner2, PenMode mode);

} // namespace fractal
