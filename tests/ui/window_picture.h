#pragma once

#include "tests/support/engine_picture.h"

#include <QImage>

namespace testsupport {

// The picture the engine draws for a view, as the window's picture holds it.
inline QImage windowPicture(const fractal::View& view, int type, int maxIter, double jx = -0.5,
                            double jy = 0.5) {
    const fractal::Bitmap picture = engineRender(view, type, maxIter, jx, jy);
    const fractal::PixelRows rows = picture.rows();
    QImage image(rows.width, rows.height, QImage::Format_RGB32);
    for (int y = 0; y < rows.height; ++y)
        for (int x = 0; x < rows.width; ++x)
            image.setPixel(x, y, 0xff000000u | rows.row(y)[x]);
    return image;
}

} // namespace testsupport
