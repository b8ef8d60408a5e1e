#pragma once

#include "engine/escape.h"
#include "engine/view.h"

#include <cstdint>
#include <vector>

namespace fractal {

// Where an escaping orbit lands, for smooth colouring: the squared distance of the point that
// tested outside from the escape test's centre, and the bound it exceeded, both as doubles.
struct EscapePoint {
    double squaredDistance;
    double bound;
};

// The point of pixel (i, j), whose count is `count` (at most maxIter, so it escaped), replayed
// by the plain loop's own steps: the same point every kernel's pass left, computed only when a
// colouring asks, so that the pass itself carries nothing more.
EscapePoint escapePoint(const View& view, const RenderInputs& in, int i, int j, PictureSize size,
                        std::int64_t count);

// The points of every escaping pixel of a picture of counts (column by column, top to bottom),
// on this many threads (0: every core); a pixel that never escaped gets {0, bound}.
std::vector<EscapePoint> escapePoints(const View& view, const RenderInputs& in, PictureSize size,
                                      const std::vector<std::int64_t>& counts, int threads);

} // namespace fractal
