/*
 * Estimates the memory of a deep render from its size and MaxIter, and inverts that estimate to
 * find how many reference points fit a budget.
 */
#include "deep/pass_memory.h"

#include <algorithm>

namespace fractal {

std::int64_t deepRenderBytes(PictureSize size, std::int64_t maxIter, bool countReference) {
    const std::int64_t pixels = std::int64_t{std::max(size.width, 0)} * std::max(size.height, 0);
    const std::int64_t fixed = kDeepBaseBytes + pixels * kDeepBytesPerPixel;
    if (!countReference)
        return fixed;
    // Past the largest int64 (MaxIter near 2^63), the largest int64: more than any computer.
    const std::int64_t steps = std::max<std::int64_t>(maxIter, 0);
    // Compares by division, so that neither the product nor the sum below can overflow; the 2
    // matches the steps added there.
    if (steps > (INT64_MAX - fixed) / kDeepBytesPerReferenceStep - 2)
        return INT64_MAX;
    return fixed + (steps + 2) * kDeepBytesPerReferenceStep;
}

std::int64_t referencePointsWithin(PictureSize size, std::int64_t bytes) {
    const std::int64_t rest = bytes - deepRenderBytes(size, 0, false);
    return rest > 0 ? rest / kDeepBytesPerReferenceStep : 0;
}

} // namespace fractal
