/*
 * Checks the bytes encodeBmp produces for a 500 by 400 picture and what saveBmp leaves on disk.
 * The encoded file is a 54-byte header followed by 400 rows of 2000 bytes, bottom row first. The
 * save tests work in a temporary directory and compare the file with encodeBmp's own output or,
 * after a failed write, with the old contents.
 */
#include "engine/error.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "tests/support/files.h"
#include "tests/support/fractal_inputs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

// Reads a little-endian field by starting at its highest byte. The size 800054 is stored as 36 35
// 0c 00 and comes back as 0x000c3536. The cast to an unsigned byte keeps a char of 0x80 or more
// from being sign-extended over the bytes already read.
std::uint32_t field(const std::string& bmp, int offset, int size) {
    std::uint32_t value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = value << 8 | static_cast<std::uint8_t>(bmp[offset + k]);
    return value;
}

// The window's size in one colour but for two corners; the high byte is not written.
PixelRows picture() {
    // Static because the returned PixelRows is built on a pointer into this vector, which must
    // outlive the call.
    static const std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> p(500 * 400, 0xff0a141e);
        p.front() = 0x00010203; // top left: last row of the file
        p.back() = 0x00040506;  // bottom right: first row of the file
        return p;
    }();
    // The stride comes before the width and is counted in pixels; here the two are equal, as the
    // rows have no padding.
    return {pixels.data(), 500, 500, 400};
}

} // namespace

TEST(EncodeBmp, HeaderFieldsOfThe32BitPicture) {
    const std::string bmp = encodeBmp(picture());
    // 54 header bytes plus 500 * 400 pixels of 4 bytes each.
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
    const std::string bmp = encodeBmp(picture());
    // Skips the header and 399 rows to reach the last row of the file, which holds the top row of
    // the picture.
    const int lastRow = 54 + 399 * 2000;
    // The explicit length keeps the zero byte at the end, which a string built from the bare
    // literal would drop.
    EXPECT_EQ(bmp.substr(54, 4), std::string("\x1e\x14\x0a\x00", 4)); // (0, 399)
    EXPECT_EQ(bmp.substr(54 + 499 * 4, 4), std::string("\x06\x05\x04\x00", 4));
    EXPECT_EQ(bmp.substr(lastRow, 4), std::string("\x03\x02\x01\x00", 4));
    EXPECT_EQ(bmp.substr(lastRow + 4, 4), std::string("\x1e\x14\x0a\x00", 4));
}

class SaveBmp : public testing::Test {
  protected:
    // The fixture is built anew for each test, so each gets its own directory, removed again when
    // the test ends.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }
};

TEST_F(SaveBmp, ReplacesAnExistingFileWhateverItsName) {
    const QString file = path("picture.ico");
    writeFile(file, "an older file");
    saveBmp(picture(), file.toStdString());
    EXPECT_EQ(readAll(file), QByteArray::fromStdString(encodeBmp(picture())));
}

TEST_F(SaveBmp, AFileThatCannotBeCreatedNamesTheFile) {
    // A plain file standing where a directory is needed makes the creation fail without relying on
    // permissions.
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
        // The picture needs 800054 bytes, so a limit of 100000 stops the write partway. The inner
        // block ends the limit's lifetime before the results are checked.
        const FileSizeLimit fullDisk(100000);
        error = errorOf([&] { saveBmp(picture(), file.toStdString()); });
    }

    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(readAll(file), "the previous picture");
    // The old picture must be the only file listed, so a partly written one may not be left beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.bmp"});
}
