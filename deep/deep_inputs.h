#pragma once

#include "deep/decimal.h"
#include "engine/view.h"

#include <cstdint>

namespace fractal {

// What a deep pass computes besides the view: as RenderInputs, with the Julia origin exact.
struct DeepInputs {
    int type = kMandelbrot; // anything but kMandelbrot is Julia
    std::int64_t maxIter = 30;
    Decimal jx = Decimal::parse("-0.5");
    Decimal jy = Decimal::parse("0.5");
};

} // namespace fractal
