/*
 * Runs the command as a child process and holds its output against the library's own results. One
 * test feeds a printed palette back in; the other renders a picture and recomputes each pixel with
 * the engine and colouring functions, going from count to escape point to fraction to colour. The
 * files go into a temporary folder that lives as long as the test.
 */
#include "colour/colouring.h"
#include "colour/smooth_count.h"
#include "engine/escape_point.h"
#include "engine/render.h"
#include "tests/support/files.h"
#include "tests/support/png_pixels.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

struct Outcome {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Outcome fractalRender(const QStringList& arguments) {
    QProcess process;
    process.start(FRACTAL_RENDER, arguments);
    process.waitForFinished(-1);
    // exitCode() means nothing after a crash, so a crash is reported as -1, which no check for 0
    // accepts.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

class ColourCommand : public testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// What --print-palette prints is a palette file that reads back as the same palette.
TEST_F(ColourCommand, APrintedPaletteReadsBackTheSame) {
    const Outcome first = fractalRender(
        {"--palette", "fire", "--density", "12.5", "--offset", "3", "--print-palette"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith("density 12.5\noffset 3\n#000000\n"));
    ASSERT_TRUE(writeFile(path("fire.palette"), first.out));
    // Neither --density nor --offset is given here, so 12.5 and 3 have to come from the file.
    const Outcome again = fractalRender({"--palette", path("fire.palette"), "--print-palette"});
    EXPECT_EQ(again.out, first.out);
}

// The picture's pixels are the colouring's colours of the pass's counts and escaping points, in
// the picture's own layout: columns left to right, rows top to bottom.
TEST_F(ColourCommand, SmoothColouringPaintsEachCountAndItsFraction) {
    const QStringList view = {"--maxiter", "200", "--zoom", "150,100,300,220", "--size", "80x64"};
    const Outcome run = fractalRender(view + QStringList{"--colour", "smooth", "--palette", "grey",
                                                         "--density", "7", "-o", path("s.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const PngPixels png = decodePng(readAll(path("s.png")).toStdString());
    ASSERT_EQ(png.width, 80);

    View plane;
    zoomTo(plane, 150, 100, 300, 220);
    const RenderInputs in = renderInputs(kMandelbrot, 200);
    const PictureSize size{80, 64};
    Palette grey{{{0, 0, 0}, {255, 255, 255}}, 7, 0};
    const Colouring colouring{true, grey};
    int interior = 0, shades = 0;
    for (int i = 0; i < size.width; ++i) {
        for (int j = 0; j < size.height; ++j) {
            const std::int64_t count = pixelCount(plane, in, escapeTest(in), i, j, size);
            float fraction = 0;
            // A count above maxIter marks a pixel that never escaped: it has no escape point, and
            // its fraction stays 0.
            if (count <= in.maxIter) {
                const EscapePoint point = escapePoint(plane, in, i, j, size, count);
                fraction = smoothFraction(point.squaredDistance, point.bound);
            }
            interior += count > in.maxIter;
            const TColor colour = pixelColour(colouring, grey, count, fraction, in.maxIter);
            // TColor keeps red in the low byte and the PNG's pixels keep it in the third, so red
            // and blue change places: 0x332211 becomes 0x112233.
            const std::uint32_t expected =
                (colour & 0xff) << 16 | (colour & 0xff00) | (colour >> 16 & 0xff);
            ASSERT_EQ(png.pixels[static_cast<std::size_t>(j) * size.width + i], expected)
                << "pixel " << i << "," << j;
            shades += fraction > 0.01f && fraction < 0.99f;
        }
    }
    // Of the 5120 pixels enough must be interior, and enough must have a fraction clear of 0 and
    // 1, or the comparison would say little about either case.
    EXPECT_GT(interior, 100);
    EXPECT_GT(shades, 1000);
}

} // namespace
