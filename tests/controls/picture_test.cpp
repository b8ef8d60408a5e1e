#include "controls/picture.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"

#include <gtest/gtest.h>

using namespace fractal;

// The window's picture and the command's bitmap draw the same colours, system colours included,
// and the window's picture saves as the bitmap's file.
TEST(WindowPicture, DrawsAndEncodesAsTheCommandsBitmap) {
    const QSize size(7, 3);
    QImage picture = newPicture(size);
    Bitmap bitmap({size.width(), size.height()});
    const TColor colors[] = {0, 0x0000ff, 0x123456, static_cast<TColor>(0xff000000), -16777201};
    for (int k = 0; k < static_cast<int>(std::size(colors)); ++k) {
        setPixelColor(picture, k, k % 3, colors[k]);
        bitmap.setPixelColor(k, k % 3, colors[k]);
    }
    EXPECT_EQ(encodeBmp(picture), QByteArray::fromStdString(encodeBmp(bitmap.rows())));
}

TEST(WindowPicture, StartsWhiteAtTheWindowsSize) {
    const QImage picture = newPicture();
    EXPECT_EQ(picture.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(picture.pixel(0, 0), 0xffffffffu);
    EXPECT_EQ(picture.pixel(kWidth - 1, kHeight - 1), 0xffffffffu);
}
