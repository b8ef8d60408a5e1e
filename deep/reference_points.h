#pragma once

#include "deep/double_double.h"
#include "deep/double_double_exp.h"
#include "deep/float_exp.h"
#include "deep/reference_orbit.h"
#include "deep/upper_bound.h"

#include <cmath>
#include <cstddef>

// Z_m as the steps of each arithmetic read it (zOf), and the error of what they read (errorOf):
// the pixels' steps and the tables of skips over them alike.
namespace fractal::reference_points {

struct Complex {
    double x;
    double y;
};
struct ComplexExp {
    FloatExp x;
    FloatExp y;
};

inline Complex zOf(const ReferenceOrbit& reference, std::size_t m, double) {
    const NearPoint& point = reference.near(m);
    return {point.x, point.y};
}
inline ComplexExp zOf(const ReferenceOrbit& reference, std::size_t m, FloatExp) {
    const TinyPoint& point = reference.tiny(m);
    return {point.x, point.y};
}

struct ComplexPrecise {
    DoubleDouble x;
    DoubleDouble y;
};

inline ComplexPrecise zOf(const ReferenceOrbit& reference, std::size_t m, DoubleDouble) {
    return {DoubleDouble(reference.near(m).x, reference.precise(m).xLow),
            DoubleDouble(reference.near(m).y, reference.precise(m).yLow)};
}
inline double errorOf(const ReferenceOrbit& reference, std::size_t m, DoubleDouble) {
    return reference.precise(m).error;
}

// Double-double with an exponent: the same points, each taken into it from double-double.
struct ComplexPreciseExp {
    DoubleDoubleExp x;
    DoubleDoubleExp y;
};

// Below the doubles' reach, the point's FloatExp and its low halves with an exponent.
inline bool belowDoubles(const ReferenceOrbit& reference, std::size_t m) {
    const NearPoint& near = reference.near(m);
    return std::fabs(near.x) + std::fabs(near.y) < ReferenceOrbit::kTinyPreciseBelow;
}

inline ComplexPreciseExp zOf(const ReferenceOrbit& reference, std::size_t m, DoubleDoubleExp) {
    if (belowDoubles(reference, m)) [[unlikely]] {
        const TinyPoint& tiny = reference.tiny(m);
        const TinyPrecisePoint& low = reference.tinyPrecise(m);
        return {DoubleDoubleExp::fromParts(tiny.x, low.xLow),
                DoubleDoubleExp::fromParts(tiny.y, low.yLow)};
    }
    const ComplexPrecise z = zOf(reference, m, DoubleDouble());
    return {z.x, z.y};
}
// A point's low halves may lose their subnormal bits taken to their high halves' scale, which
// only a high half past 1 scales down. Below the doubles' reach, fromParts drops a low half below
// 2^-1000 of its high half.
inline FloatExp errorOf(const ReferenceOrbit& reference, std::size_t m, DoubleDoubleExp) {
    if (belowDoubles(reference, m)) [[unlikely]] {
        const TinyPoint& tiny = reference.tiny(m);
        return valueUp(reference.tinyPrecise(m).error +
                       FloatExp(0x1p-1000) * (abs(tiny.x) + abs(tiny.y)));
    }
    return valueUp(reference.precise(m).error +
                   exponentConversion(reference.near(m).x, reference.near(m).y));
}

inline double errorOf(const ReferenceOrbit& reference, std::size_t m, double) {
    return reference.near(m).error;
}
inline FloatExp errorOf(const ReferenceOrbit& reference, std::size_t m, FloatExp) {
    return reference.tiny(m).error;
}

} // namespace fractal::reference_points
