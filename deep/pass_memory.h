#pragma once

#include "engine/view.h"

#include <cstdint>

namespace fractal {

// What a deep render holds at its peak, as measured (peak resident size, /usr/bin/time -v) and
// rounded up: per pixel, the picture's 4 bytes, the command's counts' 8 and the pass's own 8
// (19.96 measured from 1000x1000 to 2000x2000); per step of the reference orbit, its points,
// the room they grow into and the approximation tables built over them: 440 with the doubles'
// and FloatExp's tables (MaxIter 1e6 to 3e6 at zooms 1e150 and 1e1000; a Julia orbit takes
// about half), 1,026 to 1,044 once the double-double tables are built as well and the
// references near the pixels they leave are held (the public locations 1e50, 1e1086, 5e227).
inline constexpr std::int64_t kDeepBytesPerPixel = 20;
inline constexpr std::int64_t kDeepBytesPerReferenceStep = 1056;
inline constexpr std::int64_t kDeepBaseBytes = std::int64_t{16} << 20;

// An upper bound of the bytes a deep render of this size and MaxIter takes, the reference orbit
// counted unless it was made beforehand (a film's). The orbit may end sooner than MaxIter, when
// it escapes, or keep one period of a cycle: the bound is for the orbit that does neither. At
// most the largest int64.
std::int64_t deepRenderBytes(PictureSize size, std::int64_t maxIter, bool countReference);

// The most reference points a deep render of this size holds within these bytes, by the same
// estimate; 0 when not even the pixels fit.
std::int64_t referencePointsWithin(PictureSize size, std::int64_t bytes);

} // namespace fractal
