// The real program in a real X server with a window manager: the wheel, full screen and a PNG
// saved through the dialog, driven by the pointer and the keyboard as a user drives them.
#include "tests/support/files.h"
#include "tests/ui/window_picture.h"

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

class Explorer : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {XVFB, XDOTOOL, IMPORT, XWININFO, XPROP, WINDOW_MANAGER})
            ASSERT_FALSE(QString(tool).isEmpty()) << "needs the tools scripts/install-deps adds";
        xvfb.start(XVFB, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForReadyRead(20000)) << "Xvfb did not start";
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", ":" + QString::fromLatin1(xvfb.readLine()).trimmed());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
        windowManager.setProcessEnvironment(environment);
        windowManager.start(WINDOW_MANAGER, {"--sm-disable"});
        ASSERT_TRUE(windowManager.waitForStarted());
        ASSERT_TRUE(until([&] {
            return run(XPROP, {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        })) << "the window manager did not start";
        program.setProcessEnvironment(environment);
        program.start(FRACTAL_WINDOW, {});
        ASSERT_TRUE(program.waitForStarted());
        window = QString::fromLatin1(
                     run(XDOTOOL, {"search", "--sync", "--onlyvisible", "--name", "^Fractal$"}))
                     .section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty());
    }

    void TearDown() override {
        for (QProcess* process : {&program, &windowManager}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    QByteArray run(const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        process.waitForFinished(20000);
        return process.readAllStandardOutput();
    }

    // Polls what can be seen until it holds, for at most half a minute.
    static bool until(const std::function<bool()>& holds) {
        for (const QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(100))
            if (holds())
                return true;
        return false;
    }

    void xdotool(const QStringList& arguments) { run(XDOTOOL, arguments); }

    QImage screenshot() {
        QImage shot = QImage::fromData(run(IMPORT, {"-window", "root", "png:-"}), "PNG")
                          .convertToFormat(QImage::Format_RGB32);
        shot.setColorSpace(QColorSpace());
        return shot;
    }

    QPoint clientOrigin() {
        QPoint at;
        for (const QString& line :
             QString::fromLatin1(run(XWININFO, {"-id", window})).split('\n')) {
            if (line.contains("Absolute upper-left X:"))
                at.setX(line.section(':', 1).trimmed().toInt());
            if (line.contains("Absolute upper-left Y:"))
                at.setY(line.section(':', 1).trimmed().toInt());
        }
        return at;
    }

    // Whether the window's picture shows this, wherever the window manager keeps the window.
    bool windowShows(const QImage& expected) {
        return until([&] {
            return screenshot().copy(QRect(clientOrigin() + QPoint(8, 8), QSize(500, 400))) ==
                   expected;
        });
    }

    void clickAt(int x, int y, const char* button = "1") {
        xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click",
                 button});
    }

    QProcess xvfb;
    QProcess windowManager;
    QProcess program;
    QProcessEnvironment environment;
    QString window;
};

TEST_F(Explorer, TheWheelZoomsAtThePointerAndF11FillsTheScreenAndComesBackWithTheView) {
    clickAt(512 + 44, 8 + 12); // Render
    View view;
    ASSERT_TRUE(windowShows(windowPicture(view, kMandelbrot, 30)));

    // Two notches up over picture point (123, 77): that point stays under the pointer.
    clickAt(8 + 123, 8 + 77, "4");
    clickAt(8 + 123, 8 + 77, "4");
    for (int notch = 0; notch < 2; ++notch)
        zoomTo(view, zoomAbout(246, 154, 2, 5, 4));
    ASSERT_TRUE(windowShows(windowPicture(view, kMandelbrot, 30))) << "the wheel did not zoom";

    xdotool({"key", "--window", window, "F11"});
    View wide = view;
    const PictureSize screen{kScreenWidth, kScreenHeight};
    zoomTo(wide, widened(screen));
    const QImage full = asImage(engineRender(wide, inputs(kMandelbrot, 30), screen));
    ASSERT_TRUE(until([&] { return screenshot() == full; })) << "F11 did not fill the screen";

    // The wheel at a screen point, then Esc: the window shows the view the notch left.
    xdotool({"mousemove", "700", "500", "click", "5"});
    zoomTo(view,
           zoomAbout(2 * 700 - (kScreenWidth - 500), 2 * 500 - (kScreenHeight - 400), 2, 4, 5));
    wide = view;
    zoomTo(wide, widened(screen));
    const QImage zoomedOut = asImage(engineRender(wide, inputs(kMandelbrot, 30), screen));
    ASSERT_TRUE(until([&] { return screenshot() == zoomedOut; })) << "the wheel in full screen";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(windowShows(windowPicture(view, kMandelbrot, 30))) << "Esc did not come back";
}

TEST_F(Explorer, SavePicWritesAPngForANameEndingInPng) {
    clickAt(512 + 44, 8 + 12); // Render
    ASSERT_TRUE(windowShows(windowPicture(View{}, kMandelbrot, 30)));
    QTemporaryDir pictures;
    clickAt(512 + 44, 40 + 12); // Save Pic
    const QByteArray dialog =
        run(XDOTOOL, {"search", "--sync", "--onlyvisible", "--name", "^Save As$"}).trimmed();
    ASSERT_FALSE(dialog.isEmpty());
    // Its name field takes the keyboard once the dialog is the active window.
    ASSERT_TRUE(until([&] { return run(XDOTOOL, {"getactivewindow"}).trimmed() == dialog; }));
    xdotool({"type", "--delay", "20", pictures.filePath("shot.PNG")});
    xdotool({"key", "Return"});
    ASSERT_TRUE(until([&] { return QFile::exists(pictures.filePath("shot.PNG")); }));
    ASSERT_TRUE(until([&] { return readAll(pictures.filePath("shot.PNG")).size() > 1000; }));
    EXPECT_TRUE(readAll(pictures.filePath("shot.PNG")).startsWith("\x89PNG"));
    QImage saved(pictures.filePath("shot.PNG"), "PNG");
    saved = saved.convertToFormat(QImage::Format_RGB32);
    saved.setColorSpace(QColorSpace());
    EXPECT_EQ(saved, windowPicture(View{}, kMandelbrot, 30));
}

} // namespace
