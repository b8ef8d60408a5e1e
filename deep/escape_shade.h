#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "engine/escape_point.h"

#include <cstdint>
#include <vector>

namespace fractal {

class ReferenceOrbit;

// The escaping points of a deep picture whose counts are settled (column by column, top to
// bottom), for smooth colouring: each pixel's orbit replayed for exactly count + 1 steps as the
// reference's plus a difference in FloatExp, rebased as PixelOrbit rebases, with no bound kept.
// The counts stay proven; these points only shade them, so a replay that drifts changes a shade,
// never a count. A pixel that never escaped gets {0, bound}. On this many threads (0: every
// core).
std::vector<EscapePoint> deepEscapePoints(const DeepView& view, const DeepInputs& in,
                                          PictureSize size, const ReferenceOrbit& reference,
                                          const std::vector<std::int64_t>& counts, int threads);

} // namespace fractal
