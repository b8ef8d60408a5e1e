#pragma once

#include "colour/escape_counts.h"
#include "platform/bitmap.h"

#include <cstdint>
#include <string>

namespace fractal {

// Counts as the EXR files of deep-zoom programs keep them: N is the count plus this bias, so that
// 0 stays free for "not computed"; a pixel that never escaped is kNeverEscaped.
inline constexpr std::uint32_t kIterationsBias = 1024;
inline constexpr std::uint32_t kNeverEscaped = 0xffffffffu;

// The picture as an OpenEXR file in the channel layout deep-zoom programs share
// (docs/colour.md): R, G, B as halves, the colours' bytes / 255; N, the biased count as uint32;
// NF, the smooth count's fraction as float. The header carries Iterations (MaxIter) and
// IterationsBias, as int (as text when past an int), and the location's .kfr text as the string
// attribute KallesFraktaler2+. ZIP compressed, scan lines top to bottom.
std::string encodeExr(const PixelRows& colours, const EscapeCounts& counts,
                      const std::string& location);

// Saves the EXR as saveBmp saves a BMP.
void saveExr(const PixelRows& colours, const EscapeCounts& counts, const std::string& location,
             const std::string& fileName);

} // namespace fractal
