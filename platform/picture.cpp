#include "picture.h"

#include "color.h"
#include "error.h"

#include <string>

namespace fractal {

QImage newPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        throw Error("Not enough memory for a picture of " + std::to_string(size.width()) + "x" +
                    std::to_string(size.height()) + " pixels");
    picture.fill(Qt::white);
    return picture;
}

void setPixelColor(QImage& picture, int i, int j, TColor color) {
    picture.setPixel(i, j, 0xff000000u | colorToRgb(color));
}

} // namespace fractal
