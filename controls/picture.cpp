/*
 * Creates the window's pictures, sets their pixels and passes their rows to the BMP and PNG
 * writers. Saving and encoding both go through withRows, which lends a writer the pixels as 32-bit
 * words.
 */
#include "controls/picture.h"

#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "platform/png_file.h"
#include "platform/system_colors.h"

#include <QFile>

namespace fractal {

namespace {

// The writers read 0x??RRGGBB words, which is how RGB32 keeps its rows.
template <typename Use> auto withRows(const QImage& picture, Use use) {
    // This local image keeps the pixels alive while use runs, so use must not hold on to the rows
    // after it returns.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    return use(PixelRows{reinterpret_cast<const std::uint32_t*>(image.constBits()),
                         image.bytesPerLine() / 4, image.width(), image.height()});
}

} // namespace

QImage newPicture(QSize size) {
    const PictureSize pictureSize{size.width(), size.height()};
    // Checked before the allocation, so that a refused width never gets as far as asking for
    // memory.
    checkPictureWidth(pictureSize);
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        noMemoryForPicture(pictureSize);
    picture.fill(Qt::white);
    return picture;
}

void setPixelColor(QImage& picture, int i, int j, TColor color) {
    // RGB32 expects its top byte to be 0xff.
    picture.setPixel(i, j, 0xff000000u | colorToRgb(color));
}

QByteArray encodeBmp(const QImage& picture) {
    return withRows(picture, [](const PixelRows& rows) {
        return QByteArray::fromStdString(fractal::encodeBmp(rows));
    });
}

void saveBmp(const QImage& picture, const std::string& fileName) {
    withRows(picture, [&](const PixelRows& rows) { fractal::saveBmp(rows, fileName); });
}

void savePicture(const QImage& picture, const QString& fileName, const std::string& comment) {
    const std::string name = QFile::encodeName(fileName).toStdString();
    // Only the ending decides: "a.PNG" is a PNG, "a.jpg" a BMP, and a BMP drops the comment.
    if (!fileName.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return saveBmp(picture, name);
    withRows(picture, [&](const PixelRows& rows) { savePng(rows, name, comment); });
}

} // namespace fractal
