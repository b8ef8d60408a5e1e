#pragma once

#include "engine/view.h"
#include "platform/bitmap.h"

#include <string>

namespace fractal {

// The pixels as a PNG file: 8-bit RGB, the same pixels as their BMP, losslessly.
std::string encodePng(const PixelRows& pixels);

// Saves the PNG as saveBmp saves a BMP. Throws Error("Cannot create file <name>") or
// Error("Stream write error").
void savePng(const PixelRows& pixels, const std::string& fileName);

// Whether the file is a whole PNG of the size as savePng writes it: 8-bit RGB, not interlaced,
// every row there, each chunk's check and the compressed stream's sound, and nothing after its
// end. A file that cannot be read is not.
bool isWholePng(const std::string& fileName, PictureSize size);

} // namespace fractal
