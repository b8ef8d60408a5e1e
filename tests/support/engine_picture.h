#pragma once

#include "engine/render.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "tests/support/fractal_inputs.h"

#include <string>

namespace testsupport {

// The picture the engine draws for a view, as the window and the command draw it.
inline fractal::Bitmap engineRender(const fractal::View& view, const fractal::RenderInputs& in,
                                    fractal::PictureSize size = {fractal::kWidth,
                                                                 fractal::kHeight}) {
    fractal::Bitmap picture(size);
    fractal::RenderOptions options;
    options.size = size;
    fractal::renderView(
        view, in, [](int) {},
        [&](int i, int j, fractal::TColor c) { picture.setPixelColor(i, j, c); }, options);
    return picture;
}

inline fractal::Bitmap engineRender(const fractal::View& view, int type, int maxIter,
                                    double jx = -0.5, double jy = 0.5) {
    return engineRender(view, inputs(type, maxIter, jx, jy));
}

// That picture as the BMP file Save Pic and fractal-render write.
inline std::string engineBmp(const fractal::View& view, const fractal::RenderInputs& in,
                             fractal::PictureSize size = {fractal::kWidth, fractal::kHeight}) {
    return fractal::encodeBmp(engineRender(view, in, size).rows());
}

} // namespace testsupport
