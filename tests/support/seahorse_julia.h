#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "deep/location.h"

namespace testsupport {

// The Julia set of a point of the seahorse valley, 1e12 deep around that point: its orbits
// wander long near the set, and many magnify errors past what doubles hold.
struct SeahorseJulia {
    fractal::DeepView view;
    fractal::DeepInputs in;
};

inline SeahorseJulia seahorseJulia(fractal::PictureSize size) {
    using fractal::Decimal;
    const Decimal x = Decimal::parse("-0.7436438870371587");
    const Decimal y = Decimal::parse("0.1318259042053119");
    SeahorseJulia picture{fractal::locationView({x, y, Decimal::parse("1e12"), std::nullopt}, size),
                          {}};
    picture.in.type = fractal::kJulia;
    picture.in.maxIter = 20000;
    picture.in.jx = x;
    picture.in.jy = y;
    return picture;
}

} // namespace testsupport
