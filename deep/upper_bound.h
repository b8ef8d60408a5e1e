#pragma once

#include "deep/double_double.h"
#include "deep/double_double_exp.h"
#include "deep/float_exp.h"

#include <cmath>

namespace fractal {

// The constants and operations of deep mode's bounds, one home for every arithmetic (double,
// FloatExp, double-double, double-double with an exponent). Each constant is derived once in
// deep/README.md and used for that one purpose everywhere. A bound is computed to nearest and
// then rounded up by the margin that covers its own arithmetic: boundUp (about twenty roundings),
// tableUp (a merge's longer chains), valueUp (one value from at most four roundings, or one
// conversion).

// ε: a step's or skip's component errs by less than this of the sum of its terms' magnitudes
// (five roundings of 2^-53). FloatExp rounds as doubles do.
inline constexpr double kStepRounding = 0x1p-50;
// ε in double-double: five operations of a few 2^-106 each.
inline constexpr double kPreciseStepRounding = 0x1p-98;
// One rounding of each component to 53 bits: 2^-53 of it, so 2^-52 of |x| + |y| from above.
inline constexpr double kNearestRounding = 0x1p-52;
// ρ_T: a sum rounded once per component, measured by the result's modulus (|·|₁ <= √2 |·|).
inline constexpr double kSumRounding = 0x1p-51;
// A table product's components, A2 A1 or A2 B1 + B2: three roundings of 2^-53.
inline constexpr double kProductRounding = 0x1p-51;

// ↑: the margin of a pixel's or the reference's bound for its own roundings.
inline constexpr double kBoundUp = 1 + 0x1p-44;
// The tables' margin, up for bounds and down for radii, for the longer chains of a merge.
inline constexpr double kTableUp = 1 + 0x1p-40;
inline constexpr double kTableDown = 1 - 0x1p-40;
// One value rounded up (or down): at most four roundings of 2^-53, as sqrt(x² + y²).
inline constexpr double kValueUp = 1 + 0x1p-50;
inline constexpr double kValueDown = 1 - 0x1p-50;

// u: what underflow may take from a step in doubles, fewer than 2^15 operations of 2^-1075.
inline constexpr double kStepUnderflow = 0x1p-1060;
// What one operation or conversion into doubles may lose to the subnormals (2^-1075).
inline constexpr double kOperationUnderflow = 0x1p-1070;
// What a value taken into doubles may lose below their normal range, a FloatExp's flush to 0
// included: the escape test's ρ and the Julia origin's rounding.
inline constexpr double kDoubleFlush = 0x1p-1000;
// What a reference point loses taken into double-double with an exponent: a low half below the
// doubles at the scale of a high half under 2^340 (the reference ends past 10^50), 2^-1075 of it.
// Only a high half of 1 or more scales down; below, the conversion is exact.
inline constexpr double kExponentConversion = 0x1p-700;
inline double exponentConversion(double x, double y) {
    return std::fabs(x) + std::fabs(y) >= 1 ? kExponentConversion : 0;
}
// A modulus in doubles: squares below 2^-1075 vanish, so |(x, y)| < 2^-537 may read as 0.
inline constexpr double kSquareFloor = 0x1p-500;

template <typename T> T boundUp(T value) {
    return value * T(kBoundUp);
}
template <typename T> T tableUp(T value) {
    return value * T(kTableUp);
}
template <typename T> T tableDown(T value) {
    return value * T(kTableDown);
}
template <typename T> T valueUp(T value) {
    return value * T(kValueUp);
}

// |(x, y)| from above. In doubles with the floor for squares that vanish; in double-double
// |(x, y)| <= |(x.hi, y.hi)| + |x.lo| + |y.lo|, in doubles.
inline double magnitudeUp(double x, double y) {
    return valueUp(std::sqrt(x * x + y * y)) + kSquareFloor;
}
inline FloatExp magnitudeUp(FloatExp x, FloatExp y) {
    return valueUp(sqrt(x * x + y * y));
}
inline double magnitudeUp(DoubleDouble x, DoubleDouble y) {
    return valueUp(magnitudeUp(x.hi, y.hi) + (std::fabs(x.lo) + std::fabs(y.lo)));
}

inline FloatExp magnitudeUp(DoubleDoubleExp x, DoubleDoubleExp y) {
    return valueUp(magnitudeUp(x.high(), y.high()) + (abs(x.low()) + abs(y.low())));
}

// |x| + |y| in the arithmetic of a pixel's bound: to nearest in doubles and FloatExp, where the
// bound's margin covers it; in double-double its four halves, rounded up.
inline double sumUp(double x, double y) {
    return std::fabs(x) + std::fabs(y);
}
inline FloatExp sumUp(FloatExp x, FloatExp y) {
    return abs(x) + abs(y);
}
inline double sumUp(DoubleDouble x, DoubleDouble y) {
    return valueUp((std::fabs(x.hi) + std::fabs(x.lo)) + (std::fabs(y.hi) + std::fabs(y.lo)));
}

inline FloatExp sumUp(DoubleDoubleExp x, DoubleDoubleExp y) {
    return valueUp((abs(x.high()) + abs(x.low())) + (abs(y.high()) + abs(y.low())));
}

// A table's bound in the arithmetic of a pixel's: double-double rounded up to doubles.
inline double upward(double value) {
    return value;
}
inline FloatExp upward(FloatExp value) {
    return value;
}
inline double upward(DoubleDouble value) {
    return valueUp(value.hi + value.lo);
}

inline FloatExp upward(DoubleDoubleExp value) {
    return valueUp(value.high() + value.low());
}

// A bound in FloatExp taken into doubles from above: rounded to nearest, or to 0 below them.
inline double toDoubleUp(FloatExp bound) {
    return valueUp(bound.toDouble() + kOperationUnderflow);
}

inline double toDouble(double value) {
    return value;
}
inline double toDouble(FloatExp value) {
    return value.toDouble();
}
inline double toDouble(DoubleDouble value) {
    return value.toDouble();
}
inline double toDouble(DoubleDoubleExp value) {
    return value.toDouble();
}

// ε of each arithmetic.
inline double stepRoundingOf(double) {
    return kStepRounding;
}
inline double stepRoundingOf(FloatExp) {
    return kStepRounding;
}
inline double stepRoundingOf(DoubleDouble) {
    return kPreciseStepRounding;
}
// Its 2^-1070 beside double-double's rounding lies within the margin between five operations'
// few 2^-106 and 2^-98.
inline double stepRoundingOf(DoubleDoubleExp) {
    return kPreciseStepRounding;
}

// A table product's rounding, relative to its terms.
inline double productRoundingOf(double) {
    return kProductRounding;
}
inline double productRoundingOf(FloatExp) {
    return kProductRounding;
}
inline double productRoundingOf(DoubleDouble) {
    return kPreciseStepRounding;
}
inline double productRoundingOf(DoubleDoubleExp) {
    return kPreciseStepRounding;
}

// ρ_T of each arithmetic: what a sum loses relative to its result. In double-double the loss is
// bounded by sumRounding instead.
inline double resultRoundingOf(double) {
    return kSumRounding;
}
inline double resultRoundingOf(FloatExp) {
    return kSumRounding;
}
inline double resultRoundingOf(DoubleDouble) {
    return 0;
}
inline double resultRoundingOf(DoubleDoubleExp) {
    return 0;
}

// σ: what the sum (a + c, b + d) may lose beyond ρ_T of its own size: nothing in doubles and
// FloatExp, which round the sum itself; in double-double a few 2^-106 of the addends, which a
// sum that cancels does not shrink.
inline double sumRounding(double, double, double, double) {
    return 0;
}
inline FloatExp sumRounding(FloatExp, FloatExp, FloatExp, FloatExp) {
    return 0;
}
inline double sumRounding(DoubleDouble a, DoubleDouble b, DoubleDouble c, DoubleDouble d) {
    return kPreciseStepRounding * (sumUp(a, b) + sumUp(c, d));
}

inline FloatExp sumRounding(DoubleDoubleExp a, DoubleDoubleExp b, DoubleDoubleExp c,
                            DoubleDoubleExp d) {
    return FloatExp(kPreciseStepRounding) * (sumUp(a, b) + sumUp(c, d));
}

// u of a step in each arithmetic. FloatExp has no underflow within a step; the pixel steps
// account for its flushes between them.
inline double underflowOf(double) {
    return kStepUnderflow;
}
inline double underflowOf(DoubleDouble) {
    return kStepUnderflow;
}
inline FloatExp underflowOf(FloatExp) {
    return 0;
}
// Double-double with an exponent loses its low halves' underflow relative to its operands, within
// ε.
inline FloatExp underflowOf(DoubleDoubleExp) {
    return 0;
}

// What one product of a table may lose to underflow: in doubles one operation's; in
// double-double Dekker's product loses its low parts as well, a chain of operations.
inline double productUnderflowOf(double) {
    return kOperationUnderflow;
}
inline FloatExp productUnderflowOf(FloatExp) {
    return 0;
}
inline DoubleDouble productUnderflowOf(DoubleDouble) {
    return kStepUnderflow;
}
inline DoubleDoubleExp productUnderflowOf(DoubleDoubleExp) {
    return 0;
}

} // namespace fractal
