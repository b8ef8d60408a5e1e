/*
 * Holds a picture in memory for the file writers, which read it through rows(). The constructor
 * tests the row limit before it allocates, and both failures surface as an Error that names the
 * size.
 */
#include "platform/bitmap.h"

#include "engine/error.h"
#include "platform/messages.h"
#include "platform/system_colors.h"

#include <limits>
#include <new>
#include <string>

namespace fractal {

namespace {

// A row's size in bits stays within an int, as the window's QImage needs.
constexpr int kLongestRow = (std::numeric_limits<int>::max() - 31) / 32;

constexpr std::uint32_t kWhite = 0xffffff;

} // namespace

void checkPictureWidth(PictureSize size) {
    // 67108863 pixels still pass: times 32 bits plus 31 is exactly the largest int.
    if (size.width > kLongestRow)
        throw Error(messages::pictureTooWide(size, kLongestRow));
}

void noMemoryForPicture(PictureSize size) {
    throw Error(messages::noMemoryForPicture(size));
}

Bitmap::Bitmap(PictureSize size) : size_(size) {
    checkPictureWidth(size);
    try {
        pixels_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height),
                       kWhite);
    } catch (const std::bad_alloc&) {
        noMemoryForPicture(size);
    }
}

void Bitmap::setPixelColor(int i, int j, TColor color) {
    // Rows lie end to end without padding; i and j must be inside the picture.
    pixels_[static_cast<std::size_t>(j) * static_cast<std::size_t>(size_.width) +
            static_cast<std::size_t>(i)] = colorToRgb(color);
}

} // namespace fractal
