// The real program in a real X server with a window manager: the wheel, full screen, a PNG
// saved through the dialog and the colour panel, driven by the pointer and the keyboard as a user
// drives them.
#include "tests/support/files.h"
#include "tests/ui/window_picture.h"
#include "tests/ui/x_desktop.h"

#include <QColorSpace>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace fractal;
using namespace testsupport;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

QImage asImage(const Bitmap& drawn) {
    const PixelRows rows = drawn.rows();
    QImage image(rows.width, rows.height, QImage::Format_RGB32);
    for (int y = 0; y < rows.height; ++y)
        for (int x = 0; x < rows.width; ++x)
            image.setPixel(x, y, 0xff000000u | rows.row(y)[x]);
    return image;
}

class Explorer : public XDesktop {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XDesktop::SetUp());
        program.setProcessEnvironment(environment);
        program.start(FRACTAL_WINDOW, {});
        ASSERT_TRUE(program.waitForStarted());
        window = QString::fromLatin1(
                     run(XDOTOOL, {"search", "--sync", "--onlyvisible", "--name", "^Fractal$"}))
                     .section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty());
    }

    // Whether the window's picture shows this, wherever the window manager keeps the window.
    bool windowShows(const QImage& expected) {
        return waitFor([&] {
            return screenshot().copy(QRect(clientOrigin(window) + QPoint(8, 8), QSize(500, 400))) ==
                   expected;
        });
    }
};

TEST_F(Explorer, TheWheelZoomsAtThePointerAndF11FillsTheScreenAndComesBackWithTheView) {
    click(512 + 44, 8 + 12); // Render
    View view;
    ASSERT_TRUE(windowShows(windowPicture(view, kMandelbrot, 30)));

    // Two notches up over picture point (123, 77): that point stays under the pointer.
    click(8 + 123, 8 + 77, "4");
    click(8 + 123, 8 + 77, "4");
    for (int notch = 0; notch < 2; ++notch)
        zoomTo(view, zoomAbout(246, 154, 2, 5, 4));
    ASSERT_TRUE(windowShows(windowPicture(view, kMandelbrot, 30))) << "the wheel did not zoom";

    xdotool({"key", "--window", window, "F11"});
    View wide = view;
    const PictureSize screen{kScreenWidth, kScreenHeight};
    zoomTo(wide, widened(screen));
    const QImage full = asImage(engineRender(wide, inputs(kMandelbrot, 30), screen));
    ASSERT_TRUE(waitFor([&] { return screenshot() == full; })) << "F11 did not fill the screen";

    // The wheel at a screen point, then Esc: the window shows the view the notch left.
    xdotool({"mousemove", "700", "500", "click", "5"});
    zoomTo(view,
           zoomAbout(2 * 700 - (kScreenWidth - 500), 2 * 500 - (kScreenHeight - 400), 2, 4, 5));
    wide = view;
    zoomTo(wide, widened(screen));
    const QImage zoomedOut = asImage(engineRender(wide, inputs(kMandelbrot, 30), screen));
    ASSERT_TRUE(waitFor([&] { return screenshot() == zoomedOut; })) << "the wheel in full screen";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(windowShows(windowPicture(view, kMandelbrot, 30))) << "Esc did not come back";
}

TEST_F(Explorer, SavePicWritesAPngForANameEndingInPng) {
    click(512 + 44, 8 + 12); // Render
    ASSERT_TRUE(windowShows(windowPicture(View{}, kMandelbrot, 30)));
    QTemporaryDir pictures;
    click(512 + 44, 40 + 12); // Save Pic
    const QByteArray dialog =
        run(XDOTOOL, {"search", "--sync", "--onlyvisible", "--name", "^Save As$"}).trimmed();
    ASSERT_FALSE(dialog.isEmpty());
    // Its name field takes the keyboard once the dialog is the active window.
    ASSERT_TRUE(waitFor([&] { return run(XDOTOOL, {"getactivewindow"}).trimmed() == dialog; }));
    xdotool({"type", "--delay", "20", pictures.filePath("shot.PNG")});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pictures.filePath("shot.PNG")); }));
    ASSERT_TRUE(waitFor([&] { return readAll(pictures.filePath("shot.PNG")).size() > 1000; }));
    EXPECT_TRUE(readAll(pictures.filePath("shot.PNG")).startsWith("\x89PNG"));
    QImage saved(pictures.filePath("shot.PNG"), "PNG");
    saved = saved.convertToFormat(QImage::Format_RGB32);
    saved.setColorSpace(QColorSpace());
    EXPECT_EQ(saved, windowPicture(View{}, kMandelbrot, 30));
}

// Ctrl+K from the keyboard: the panel opens beside the window with the keyboard, and its keys
// colour the picture as fractal-render colours it with the same options.
TEST_F(Explorer, CtrlKOpensTheColourPanelBesideThePictureAndItsKeysColourIt) {
    click(512 + 44, 8 + 12); // Render
    ASSERT_TRUE(windowShows(windowPicture(View{}, kMandelbrot, 30)));
    // Typed as a user types it, to the window with the keyboard: a key sent to a window of its
    // own can leave Ctrl held in the server for the keys after it.
    ASSERT_TRUE(waitFor([&] { return run(XDOTOOL, {"getactivewindow"}).trimmed() == window; }));
    xdotool({"key", "ctrl+k"});
    const QByteArray panel =
        run(XDOTOOL, {"search", "--sync", "--onlyvisible", "--name", "^Colours$"}).trimmed();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(waitFor([&] { return run(XDOTOOL, {"getactivewindow"}).trimmed() == panel; }));
    const int pictureLeft = clientOrigin(window).x() + 8;
    const int panelLeft = clientOrigin(QString::fromLatin1(panel)).x();
    EXPECT_TRUE(panelLeft >= pictureLeft + 500 || panelLeft < pictureLeft) << panelLeft;

    // Down chooses Smooth; Tab, then f, the fire palette.
    xdotool({"key", "Down"});
    xdotool({"key", "Tab"});
    xdotool({"key", "f"});
    QTemporaryDir dir;
    QProcess render;
    render.start(FRACTAL_RENDER,
                 {"--colour", "smooth", "--palette", "fire", "-o", dir.filePath("fire.png")});
    ASSERT_TRUE(render.waitForFinished(-1));
    ASSERT_EQ(render.exitCode(), 0);
    QImage expected(dir.filePath("fire.png"), "PNG");
    expected = expected.convertToFormat(QImage::Format_RGB32);
    expected.setColorSpace(QColorSpace());
    EXPECT_TRUE(windowShows(expected)) << "the panel's keys did not colour the picture";
}

} // namespace
