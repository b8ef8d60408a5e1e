#pragma once

#include "engine/render.h"
#include "platform/picture.h"
#include "tests/support/fractal_inputs.h"

#include <QImage>

namespace testsupport {

// The picture the engine draws for a view, as the window and the command draw it.
inline QImage engineRender(const fractal::View& view, const fractal::RenderInputs& in) {
    QImage picture = fractal::newPicture();
    fractal::renderView(
        view, in, [](int) {},
        [&](int i, int j, fractal::TColor c) { fractal::setPixelColor(picture, i, j, c); });
    return picture;
}

inline QImage engineRender(const fractal::View& view, int type, int maxIter, double jx = -0.5,
                           double jy = 0.5) {
    return engineRender(view, inputs(type, maxIter, jx, jy));
}

} // namespace testsupport
