#include "picture.h"

#include "color.h"
#include "view.h"

namespace fractal {

QImage newPicture() {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

void setPixelColor(QImage& picture, int i, int j, TColor color) {
    picture.setPixel(i, j, 0xff000000u | colorToRgb(color));
}

} // namespace fractal
