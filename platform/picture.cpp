/*
 * Makes white 32-bit images, turning a size QImage cannot hold into an Error, and sets single
 * pixels in them.
 */
#include "platform/picture.h"

#include "engine/error.h"
#include "platform/system_colors.h"

#include <limits>
#include <string>

namespace fractal {

namespace {

// QImage keeps a row's size in bits within an int.
constexpr int kLongestRow = (std::numeric_limits<int>::max() - 31) / 32;

std::string sizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

} // namespace

QImage newPicture(QSize size) {
    // Tested before allocating, so that a row past 67108863 pixels gets its own message instead of
    // the one about memory.
    if (size.width() > kLongestRow)
        throw Error("A picture of " + sizeText(size) + " pixels is too wide: a row holds at most " +
                    std::to_string(kLongestRow) + " pixels");
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        throw Error("Not enough memory for a picture of " + sizeText(size) + " pixels");
    // QImage leaves a new image's pixels uninitialised.
    picture.fill(Qt::white);
    return picture;
}

void setPixelColor(QImage& picture, int i, int j, TColor color) {
    // Format_RGB32 expects the top byte of each pixel to be 0xff.
    picture.setPixel(i, j, 0xff000000u | colorToRgb(color));
}

} // namespace fractal
