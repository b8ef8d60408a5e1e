/*
 * Scales an escape count linearly into a colour number, from 65535 at count 0 down to 0 at
 * maxIter.
 */
#include "engine/color_value.h"

#include "engine/error.h"
#include "engine/extended.h"

namespace fractal {

TColor colorValue(std::int64_t count, std::int64_t maxIter) {
    if (maxIter == 0)
        throw Error(count == 0 ? kInvalidOperation : kDivisionByZero);
    // Counts above maxIter go negative: 2 of 1 gives -65535.
    const Extended value = (1 - Extended(count) / Extended(maxIter)) * 65535;
    return static_cast<TColor>(roundEven(value));
}

} // namespace fractal
