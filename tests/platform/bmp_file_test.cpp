#include "engine/error.h"
#include "platform/bmp_file.h"
#include "platform/picture.h"
#include "tests/support/files.h"
#include "tests/support/fractal_inputs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

using namespace fractal;
using namespace testsupport;

namespace {

std::uint32_t field(const QByteArray& bmp, int offset, int size) {
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = value << 8 | static_cast<std::uint8_t>(bmp[offset + k]);
    return value;
}

QImage picture() {
    QImage image(500, 400, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixel(0, 0, qRgb(1, 2, 3));     // top left: last row of the file
    image.setPixel(499, 399, qRgb(4, 5, 6)); // bottom right: first row of the file
    return image;
}

} // namespace

TEST(EncodeBmp, HeaderFieldsOfThe32BitPicture) {
    const QByteArray bmp = encodeBmp(picture());
    ASSERT_EQ(bmp.size(), 800054);
    const struct {
        const char* name;
        int offset, size;
        std::uint32_t value;
    } fields[] = {
        {"bfType", 0, 2, 'B' | 'M' << 8},
        {"bfSize", 2, 4, 800054},
        {"bfReserved", 6, 4, 0},
        {"bfOffBits", 10, 4, 54},
        {"biSize", 14, 4, 40},
        {"biWidth", 18, 4, 500},
        {"biHeight", 22, 4, 400},
        {"biPlanes", 26, 2, 1},
        {"biBitCount", 28, 2, 32},
        {"biCompression", 30, 4, 0},
        {"biSizeImage", 34, 4, 800000},
        {"biXPelsPerMeter", 38, 4, 0},
        {"biYPelsPerMeter", 42, 4, 0},
        {"biClrUsed", 46, 4, 0},
        {"biClrImportant", 50, 4, 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(field(bmp, f.offset, f.size), f.value) << f.name;
}

TEST(EncodeBmp, RowsBottomUpAsBlueGreenRedZero) {
    const QByteArray bmp = encodeBmp(picture());
    const int lastRow = 54 + 399 * 2000;
    EXPECT_EQ(bmp.mid(54, 4), QByteArray("\x1e\x14\x0a\x00", 4)); // (0, 399)
    EXPECT_EQ(bmp.mid(54 + 499 * 4, 4), QByteArray("\x06\x05\x04\x00", 4));
    EXPECT_EQ(bmp.mid(lastRow, 4), QByteArray("\x03\x02\x01\x00", 4));
    EXPECT_EQ(bmp.mid(lastRow + 4, 4), QByteArray("\x1e\x14\x0a\x00", 4));
}

class SaveBmp : public testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }
};

TEST_F(SaveBmp, ReplacesAnExistingFileWhateverItsName) {
    const QString file = path("picture.ico");
    writeFile(file, "an older file");
    saveBmp(picture(), file.toStdString());
    EXPECT_EQ(readAll(file), encodeBmp(picture()));
}

TEST_F(SaveBmp, AFileThatCannotBeCreatedNamesTheFile) {
    writeFile(path("plain"), "not a directory");
    const QString file = path("plain") + "/picture.bmp";
    EXPECT_EQ(errorOf([&] { saveBmp(picture(), file.toStdString()); }),
              "Cannot create file " + file.toStdString());
}

TEST_F(SaveBmp, AShortWriteKeepsTheOldFile) {
    const QString file = path("picture.bmp");
    writeFile(file, "the previous picture");

    std::string error;
    {
        const FileSizeLimit fullDisk(100000);
        error = errorOf([&] { saveBmp(picture(), file.toStdString()); });
    }

    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(readAll(file), "the previous picture");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.bmp"});
}
