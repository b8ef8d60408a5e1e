#pragma once

#include "engine/view.h"
#include "platform/bitmap.h"

#include <string>

namespace fractal {

// The pixels as an uncompressed 32-bit BMP: 54-byte header, no colour table, rows bottom-up,
// each pixel blue, green, red, 0.
std::string encodeBmp(const PixelRows& pixels);

// Throws Error when a picture of this size cannot be a BMP file: its size fields are 32 bits.
void checkBmpSize(PictureSize size);

// Saves to the file the name's bytes lead to, as OutputFile does. Throws
// Error("Cannot create file <name>") or Error("Stream write error").
void saveBmp(const PixelRows& pixels, const std::string& fileName);

// Whether the file is a whole BMP of the size as saveBmp writes it: the same headers, and
// exactly as long as they say. A file that cannot be read is not.
bool isWholeBmp(const std::string& fileName, PictureSize size);

} // namespace fractal
