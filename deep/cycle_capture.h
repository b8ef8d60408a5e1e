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

// Where the pixel's own period is looked for: not at all, from its centre's near returns in 2048
// steps in doubles (a guess the doubles can make only far from their limits), or in MPFR.
enum class OwnPeriod { None, FromDoubles, FromMpfr };

// Whether a pixel with z within z's disk stays inside the escape bound for ever, under z^2 + c
// for c = the reference's start + offset, within offset's error of the pixel's exact c
// (Mandelbrot), or c = the map's origin (Julia, where the offset is not used): the proof of
// deep/interior_proof over the reference's period (when it is cyclic), then, when asked, over
// the pixel's own, found from its near returns in 2048 steps of its centre; the proof in MPFR at
// the reference's precision (the map's), each rounding of the sums added to its disk's radius.
// The period is only a guess: the proof alone decides. The pixels that follow a cyclic
// reference, and those in components of short periods, settle so, whatever MaxIter.
bool staysOnCycle(const ReferenceOrbit& reference, const CycleMap& map, const PointSum& z,
                  const PointSum& offset, OwnPeriod ownPeriod);

} // namespace fractal
