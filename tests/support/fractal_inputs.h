#pragma once

#include "engine/error.h"
#include "engine/escape.h"
#include "engine/view.h"

#include <string>

namespace testsupport {

// The engine's inputs of a pass, by the name the tests have used for it.
inline fractal::RenderInputs inputs(int type, int maxIter, double jx = -0.5, double jy = 0.5) {
    return fractal::renderInputs(type, maxIter, jx, jy);
}

inline fractal::View preset(int type) {
    fractal::View view;
    fractal::applyPreset(view, type);
    return view;
}

inline fractal::View zoomed(int type, int x0, int y0, int x1, int y1) {
    fractal::View view = preset(type);
    fractal::zoomTo(view, x0, y0, x1, y1);
    return view;
}

// The message of the error the action raises, or "no error".
inline std::string errorOf(auto&& action) {
    try {
        action();
    } catch (const fractal::Error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace testsupport
