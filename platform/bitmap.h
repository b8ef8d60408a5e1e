#pragma once

#include "engine/color_value.h"
#include "engine/view.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fractal {

// Rows of 32-bit pixels 0x??RRGGBB, top row first, as the file writers read them; the high byte
// is ignored. The window's QImage and the command's Bitmap both lend theirs.
struct PixelRows {
    const std::uint32_t* top;
    std::ptrdiff_t stride; // pixels from one row to the next
    int width;
    int height;

    const std::uint32_t* row(int y) const { return top + y * stride; }
};

// Throws Error when no picture of this size can be made: wider than a row may be, or larger than
// memory holds. The window's picture and the command's keep the same limits.
void checkPictureWidth(PictureSize size);
[[noreturn]] void noMemoryForPicture(PictureSize size);

// The command's picture: pixels in memory and nothing else, white until drawn.
class Bitmap {
  public:
    explicit Bitmap(PictureSize size);

    // Draws a colour value the way the canvas resolves it, system colours included.
    void setPixelColor(int i, int j, TColor color);
    PixelRows rows() const { return {pixels_.data(), size_.width, size_.width, size_.height}; }

  private:
    PictureSize size_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace fractal
