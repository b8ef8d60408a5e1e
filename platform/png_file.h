#pragma once

#include "platform/bitmap.h"

#include <string>

namespace fractal {

// The pixels as a PNG file: 8-bit RGB, the same pixels as their BMP, losslessly.
std::string encodePng(const PixelRows& pixels);

// Saves the PNG as saveBmp saves a BMP. Throws Error("Cannot create file <name>") or
// Error("Stream write error").
void savePng(const PixelRows& pixels, const std::string& fileName);

} // namespace fractal
