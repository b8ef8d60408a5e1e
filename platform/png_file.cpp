#include "platform/png_file.h"

#include "engine/error.h"
#include "platform/output_file.h"

#include <QBuffer>
#include <QImageWriter>

namespace fractal {

QByteArray encodePng(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32)))
        throw Error("Stream write error");
    return png;
}

void savePng(const QImage& picture, const std::string& fileName) {
    const QByteArray png = encodePng(picture);
    OutputFile file(fileName);
    file.write(png.constData(), static_cast<std::size_t>(png.size()));
    file.commit();
}

} // namespace fractal
