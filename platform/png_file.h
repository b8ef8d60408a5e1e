#pragma once

#include "engine/view.h"
#include "platform/bitmap.h"

#include <optional>
#include <string>
#include <string_view>

namespace fractal {

// The pixels as a PNG file: 8-bit RGB, the same pixels as their BMP, losslessly. A comment, when
// given, goes in a tEXt chunk keyed "Comment" before the pixels, as deep-zoom programs keep a
// picture's location there (ASCII text as it is, its line ends included).
std::string encodePng(const PixelRows& pixels, std::string_view comment = {});

// Saves the PNG as saveBmp saves a BMP. Throws Error("Cannot create file <name>") or
// Error("Stream write error").
void savePng(const PixelRows& pixels, const std::string& fileName, std::string_view comment = {});

// The text of a PNG file's first "Comment" tEXt or zTXt chunk; nothing when it has none. Throws
// Error("Cannot read file <name>") when the file cannot be read or is no PNG.
std::optional<std::string> readPngComment(const std::string& fileName);

// Whether the file is a whole PNG of the size as savePng writes it: 8-bit RGB, not interlaced,
// every row there, each chunk's check and the compressed stream's sound, and nothing after its
// end. A file that cannot be read is not.
bool isWholePng(const std::string& fileName, PictureSize size);

} // namespace fractal
