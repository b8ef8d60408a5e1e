#pragma once

#include "engine/color_value.h"
#include "engine/view.h"

#include <cstdint>
#include <vector>

namespace fractal {

// What a pass leaves for colouring and for the files that keep its raw data: every pixel's count
// (neverEscapedCount(maxIter), maxIter + 1, for one that never escaped, negative for a deep pixel
// nothing proved), column by column, top to bottom, and when asked the fraction of its smooth count
// (colour/smooth_count.h), 0 where it never escaped.
struct EscapeCounts {
    PictureSize size;
    std::int64_t maxIter = 0;
    std::vector<std::int64_t> counts;
    std::vector<float> fractions; // empty, or one a count

    std::size_t index(int i, int j) const { return static_cast<std::size_t>(i) * size.height + j; }
    bool proven(std::size_t k) const { return counts[k] >= 0; }
    bool escaped(std::size_t k) const {
        return proven(k) && counts[k] < neverEscapedCount(maxIter);
    }
    float fraction(std::size_t k) const { return fractions.empty() ? 0.0f : fractions[k]; }
};

} // namespace fractal
