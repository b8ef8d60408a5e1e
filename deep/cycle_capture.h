#pragma once

#include "deep/float_exp.h"
#include "deep/reference_orbit.h"

#include <array>
#include <cstdint>

namespace fractal {

// A point as a sum of exact parts (a reference point and a pixel's difference, each one or two
// doubles or FloatExps), within error of the exact point.
struct PointSum {
    std::array<FloatExp, 4> x{};
    std::array<FloatExp, 4> y{};
    FloatExp error;
};

// Whether a Mandelbrot pixel with z within z's disk, for c = the reference's start + offset,
// within offset's error of the pixel's exact c, stays inside the escape bound for ever: the
// proof of deep/interior_proof over the reference's period (when it is cyclic), then, when asked,
// over the pixel's own, found from its near returns in 2048 steps of its centre; in MPFR at the
// reference's precision, each rounding of the sums added to its disk's radius. The pixels that
// follow a cyclic reference, and those in components of short periods, settle so, whatever
// MaxIter.
bool staysOnCycle(const ReferenceOrbit& reference, const PointSum& z, const PointSum& offset,
                  bool ownPeriod);

} // namespace fractal
