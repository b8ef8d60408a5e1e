// The real program in a real X server: Render, a pointer drag, Exit.
#include "deep/deep_view.h"
#include "tests/support/files.h"
#include "tests/ui/window_picture.h"
#include "tests/ui/x_desktop.h"

#include <QClipboard>
#include <QColorSpace>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace fractal;
using namespace testsupport;

namespace {

// The Mandelbrot picture at MaxIter 30, as the screen shows it.
QImage windowPicture(const View& view) {
    // The qualified name is needed: inside this namespace the function's own name hides the one in
    // testsupport.
    return testsupport::windowPicture(view, kMandelbrot, 30);
}

class XServer : public XDesktop {
  protected:
    QImage pictureOnScreen() {
        // The picture sits at (8, 8) in the client area and measures 500 x 400.
        return screenshot().copy(QRect(origin + QPoint(8, 8), QSize(500, 400)));
    }

    // Waits until the picture on the screen is the expected one.
    bool shows(const QImage& expected) {
        if (waitFor([&] { return pictureOnScreen() == expected; }))
            return true;
        saveScreenshot("failure.png");
        return false;
    }

    // Replaces the text of the edit at this point, as a user selects all of it and types.
    void typeInto(QPoint edit, const QString& text) {
        click(edit.x(), edit.y());
        xdotool({"key", "--window", window, "ctrl+a"});
        xdotool({"type", "--", text}); // the text may start with a minus
    }

    void saveScreenshot(const char* name) {
        // Screenshots are kept only when the variable names a directory; otherwise the call does
        // nothing.
        const QString dir = qEnvironmentVariable("FRACTAL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            screenshot().copy(QRect(origin, QSize(604, 440))).save(dir + "/" + name);
    }

    // Starts the program and waits for its window, settled where the window manager put it:
    // framed, and in the middle of the screen or nowhere still for a third of a second.
    void startProgram(const QStringList& arguments = {}) {
        program.setProcessEnvironment(environment);
        program.start(FRACTAL_WINDOW, arguments);
        ASSERT_TRUE(program.waitForStarted());
        window = findWindow("^Fractal$");
        ASSERT_FALSE(window.isEmpty());
        int still = 0;
        for (const QDeadlineTimer deadline(kLimit); still < 3 && !deadline.hasExpired();) {
            QThread::msleep(100);
            const QPoint now = clientOrigin(window);
            const bool settling = frameExtents(window).size() != 4 || now != origin;
            still = settling ? 0 : centred() ? still + 1 : still;
            origin = now;
        }
    }

    // The deep command the window copied, read from the clipboard as another program on the
    // same display reads it.
    QString copiedDeepCommand() {
        qputenv("DISPLAY", display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        int argc = 1;
        char name[] = "xvfb_smoke_test";
        char* argv[] = {name, nullptr};
        QGuiApplication reader(argc, argv);
        QString copied;
        waitFor([&] {
            copied = QGuiApplication::clipboard()->text();
            return copied.startsWith("fractal-render --deep");
        });
        return copied;
    }

    // The window shows what the copied command draws, byte for byte.
    void expectToShowWhatItDraws(const QString& copied) {
        QTemporaryDir dir;
        QStringList command = copied.split(' ');
        command = command.mid(1, command.size() - 3) + QStringList{"-o", dir.filePath("c.bmp")};
        QProcess render;
        render.start(FRACTAL_RENDER, command);
        ASSERT_TRUE(render.waitForFinished(-1));
        ASSERT_EQ(render.exitCode(), 0);
        QImage expected(dir.filePath("c.bmp"));
        expected = expected.convertToFormat(QImage::Format_RGB32);
        expected.setColorSpace(QColorSpace());
        EXPECT_TRUE(shows(expected)) << "the window does not show what the copied command draws";
    }

    // Whether the framed window lies in the middle of the 1024 x 768 screen.
    bool centred() {
        const QList<int> frame = frameExtents(window);
        if (frame.size() != 4)
            return false;
        // The frame counts as part of the window here. With extents 1, 1, 21 and 3 the outer size
        // is 606 x 464, so the outer corner belongs at (209, 152).
        const QSize outer(frame[0] + 604 + frame[1], frame[2] + 440 + frame[3]);
        return clientOrigin(window) - QPoint(frame[0], frame[2]) ==
               QPoint((1024 - outer.width()) / 2, (768 - outer.height()) / 2);
    }

    // left, right, top, bottom
    QList<int> frameExtents(const QString& id) {
        // The property prints as a name, an equals sign and four numbers with commas between.
        // While the window has no frame there is no equals sign, so the list comes out empty,
        // which callers recognise by its size.
        const QString property = QString::fromLatin1(run(XPROP, {"-id", id, "_NET_FRAME_EXTENTS"}));
        QList<int> extents;
        for (const QString& number : property.section('=', 1).split(',', Qt::SkipEmptyParts))
            extents << number.trimmed().toInt();
        return extents;
    }

    // Renders the preset, then starts a render that no machine ends within a test, and waits
    // until it has begun; in deep mode when asked.
    void startLongRender(bool deep = false) {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        if (deep)
            click(509 + 7, 393 + 9); // the Deep box
        click(512 + 44, 8 + 12);     // Render
        ASSERT_TRUE(shows(windowPicture(View{})));
        rendered = screenshot();
        ASSERT_NO_FATAL_FAILURE(beginLongRender(deep));
    }

    // A render whose length lies in what it computes: the filled Julia set of the golden-mean
    // Siegel disk, whose inner orbits turn round the disk for ever, neither escaping nor
    // repeating nor drawn to a cycle that a proof could find, so each of its tens of thousands of
    // inner pixels takes every step: at MaxIter 2,000,000,000 days of processor time, which a
    // stop still ends at once. Deep mode takes 3,000,000, hours of processor time, as its
    // reference orbit at the centre runs to MaxIter before the first pixel. A default render has
    // begun once its bar shows partly filled (it stays full from the last render until the
    // pass's first position empties it); a deep one once its bar is emptied, as the reference
    // orbit's first tick does, since its first positions may take minutes on one core.
    void beginLongRender(bool deep) {
        click(kJuliaButton.x(), kJuliaButton.y());
        typeInto(kOriginXEdit, kSiegelX);
        typeInto(kOriginYEdit, kSiegelY);
        typeInto(kMaxIterEdit, deep ? "3000000" : "2000000000");
        click(512 + 44, 8 + 12); // Render
        ASSERT_FALSE(findWindow("^Fractal --- processing$").isEmpty());
        ASSERT_TRUE(waitFor([&] {
            const QImage shot = screenshot();
            return (deep || shot.pixel(barStart()) == filledBar()) &&
                   shot.pixel(barEnd()) != filledBar();
        })) << "the render did not begin";
    }

    QPoint barStart() const { return origin + QPoint(6 + 10, 416 + 8); }
    QPoint barEnd() const { return origin + QPoint(6 + 590, 416 + 8); }
    QRgb filledBar() const { return rendered.pixel(barEnd()); } // after the first render

    QString focusedWindow() {
        return QString::fromLatin1(run(XDOTOOL, {"getwindowfocus"})).trimmed();
    }

    QString windowName() {
        return QString::fromLatin1(run(XDOTOOL, {"getwindowname", window})).trimmed();
    }

    // The controls typed into or clicked, by a point inside each.
    static constexpr QPoint kMaxIterEdit{550, 186};
    static constexpr QPoint kMandelbrotButton{530, 96};
    static constexpr QPoint kJuliaButton{530, 114};
    static constexpr QPoint kOriginXEdit{568, 258};
    static constexpr QPoint kOriginYEdit{568, 282};
    static constexpr const char* kSiegelX = "-0.390540870218399";
    static constexpr const char* kSiegelY = "-0.586787907346969";

    QImage rendered; // the whole screen after the first render
    // Screen position of the client area's top left corner, without the frame; window coordinates
    // are added to it.
    QPoint origin;
};

} // namespace

TEST_F(XServer, RenderDragAndExit) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const QList<int> frame = frameExtents(window);
    ASSERT_EQ(frame.size(), 4) << "the window manager did not frame the window";
    const QSize outer(frame[0] + 604 + frame[1], frame[2] + 440 + frame[3]);
    EXPECT_EQ(origin - QPoint(frame[0], frame[2]),
              QPoint((1024 - outer.width()) / 2, (768 - outer.height()) / 2))
        << "the framed window is not centred";
    // The class the desktop entry's StartupWMClass names, which ties the window to its launcher.
    EXPECT_TRUE(run(XPROP, {"-id", window, "WM_CLASS"}).contains("\"fractal\", \"Fractal\""));

    const QImage before = screenshot();
    click(512 + 44, 8 + 12); // Render
    View view;
    ASSERT_TRUE(shows(windowPicture(view))) << "the window did not show the rendered picture";
    rendered = screenshot();
    EXPECT_NE(filledBar(), before.pixel(barEnd())) << "the progress bar is not full";
    EXPECT_EQ(filledBar(), rendered.pixel(barStart()));
    saveScreenshot("render.png");

    // A drag from picture point (120, 80) to (220, 160) with the real pointer.
    xdotool({"mousemove", "--window", window, "128", "88", "mousedown", "1"});
    xdotool({"mousemove", "--window", window, "180", "120"});
    xdotool({"mousemove", "--window", window, "228", "168"});
    saveScreenshot("drag.png");
    xdotool({"mouseup", "1"});
    zoomTo(view, 120, 80, 220, 160);
    ASSERT_TRUE(shows(windowPicture(view))) << "the drag did not zoom";
    saveScreenshot("zoomed.png");

    // A long render: the bar advances while the input waits, the picture waits for the end,
    // and Exit pressed meanwhile ends the program.
    ASSERT_NO_FATAL_FAILURE(beginLongRender(false));
    const QImage during = screenshot();
    EXPECT_NE(during.pixel(barEnd()), filledBar()) << "the bar is already full";
    EXPECT_EQ(during.copy(QRect(origin + QPoint(8, 8), QSize(500, 400))), windowPicture(view))
        << "the picture changed before the render ended";
    saveScreenshot("busy.png");

    click(512 + 44, 304 + 20); // Exit
    ASSERT_TRUE(program.waitForFinished(kLimit)) << "Exit did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(XServer, SaveThroughTheDialogKeepsNothingForTheNextRun) {
    QTemporaryDir home, config, pictures;
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", config.path());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    click(512 + 44, 40 + 12); // Save Pic
    const QString dialog = findWindow("^Save As$");
    ASSERT_FALSE(dialog.isEmpty()) << "the save dialog did not open";
    // Typing goes where the keyboard's focus is: wait until the dialog has it.
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == dialog; }))
        << "the save dialog did not take the focus";
    xdotool({"type", "--delay", "20", pictures.filePath("blank.bmp")});
    xdotool({"key", "Return"});
    // The file appears whole, under its name, once written.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pictures.filePath("blank.bmp")); }));
    ASSERT_EQ(readAll(pictures.filePath("blank.bmp")).size(), 800054);

    click(512 + 44, 304 + 20); // Exit
    ASSERT_TRUE(program.waitForFinished(kLimit));
    // What system libraries keep (the session bus's address, caches) is not the program's.
    QStringList left;
    for (const QTemporaryDir* folder : {&home, &config}) {
        QDirIterator files(folder->path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!file.contains("/.dbus/") && !file.contains("/.cache/"))
                left << file;
        }
    }
    EXPECT_EQ(left.join(' ').toStdString(), "");
}

TEST_F(XServer, EscStopsALongRenderAndKeepsThePicture) {
    ASSERT_NO_FATAL_FAILURE(startLongRender());
    ASSERT_EQ(windowName(), "Fractal --- processing");
    saveScreenshot("long-render.png");
    QElapsedTimer clock;
    clock.start();
    xdotool({"key", "--window", window, "Escape"});
    EXPECT_TRUE(waitFor([&] { return windowName() == "Fractal"; }))
        << "Esc did not stop the render";
    std::printf("the render stopped %lld ms after Esc\n", clock.elapsed());
    ASSERT_TRUE(shows(windowPicture(View{}))) << "the picture changed";
    EXPECT_EQ(screenshot().pixel(barEnd()), filledBar()) << "the bar is not as it was";

    // The window goes on: the next render draws.
    click(kMandelbrotButton.x(), kMandelbrotButton.y());
    typeInto(kMaxIterEdit, "30");
    click(512 + 44, 8 + 12);
    View view;
    zoomTo(view, 0, 0, 250, 200);
    xdotool({"mousemove", "--window", window, "8", "8", "mousedown", "1"});
    xdotool({"mousemove", "--window", window, "258", "208", "mouseup", "1"});
    ASSERT_TRUE(shows(windowPicture(view))) << "the window did not go on after Esc";
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(XServer, EscStopsADeepRender) {
    ASSERT_NO_FATAL_FAILURE(startLongRender(true));
    ASSERT_EQ(windowName(), "Fractal --- processing");
    QElapsedTimer clock;
    clock.start();
    xdotool({"key", "--window", window, "Escape"});
    EXPECT_TRUE(waitFor([&] { return windowName() == "Fractal"; }))
        << "Esc did not stop the deep render";
    std::printf("the deep render stopped %lld ms after Esc\n", clock.elapsed());
    ASSERT_TRUE(shows(windowPicture(View{}))) << "the picture changed";
}

TEST_F(XServer, TheCloseBoxEndsADeepRender) {
    ASSERT_NO_FATAL_FAILURE(startLongRender(true));
    const QList<int> frame = frameExtents(window);
    // The close box is the title bar's last button, at its right end.
    const QPoint closeBox = origin + QPoint(604 + frame[1] - 10, -frame[2] / 2);
    QElapsedTimer clock;
    clock.start();
    run(XDOTOOL,
        {"mousemove", QString::number(closeBox.x()), QString::number(closeBox.y()), "click", "1"});
    ASSERT_TRUE(program.waitForFinished(kLimit)) << "the close box did not end the program";
    std::printf("the program ended %lld ms after the close box\n", clock.elapsed());
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(XServer, ALocationOnTheCommandLineShowsWhatTheDeepCommandDraws) {
    QTemporaryDir dir;
    const QString file = dir.filePath("place.kfr");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Re: -0.743643887037158704752191506114774\nIm: 0.131825904205311970493132056385139\n"
              "Zoom: 4.5E8\nIterations: 400\n");
    out.close();
    QProcess render;
    render.start(FRACTAL_RENDER, {"--deep", "--location", file, "-o", dir.filePath("c.bmp")});
    ASSERT_TRUE(render.waitForFinished(-1));
    ASSERT_EQ(render.exitCode(), 0);
    QImage expected(dir.filePath("c.bmp"));
    expected = expected.convertToFormat(QImage::Format_RGB32);
    expected.setColorSpace(QColorSpace());

    ASSERT_NO_FATAL_FAILURE(startProgram({file}));
    EXPECT_TRUE(shows(expected)) << "the window does not show the location as the command draws it";
    saveScreenshot("location.png");
}

TEST_F(XServer, TwentyDeepDragsShowWhatTheCopiedCommandDraws) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    click(509 + 7, 393 + 9); // the Deep box
    click(512 + 44, 8 + 12); // Render
    ASSERT_TRUE(shows(windowPicture(View{})));
    DeepView chain;
    for (int drag = 0; drag < 20; ++drag) {
        // Odd drags run from right to left, so both directions are covered. ordered() then sorts
        // the corners for the test's own chain: 260 and 160 become 160 and 260.
        const PixelRect rect =
            drag % 2 ? PixelRect{260, 150, 160, 230} : PixelRect{90, 70, 330, 260};
        xdotool({"mousemove", "--window", window, QString::number(8 + rect.x0),
                 QString::number(8 + rect.y0), "mousedown", "1"});
        xdotool({"mousemove", "--window", window, QString::number(8 + rect.x1),
                 QString::number(8 + rect.y1), "mouseup", "1"});
        const PixelRect r = ordered(rect);
        zoomTo(chain, r.x0, r.y0, r.x1, r.y1);
    }
    // Each drag followed the last at once, most of them during a render: they waited and were
    // taken in order, and so does the copy, after the last drag's render.
    xdotool({"key", "--window", window, "ctrl+shift+c"});

    const QString copied = copiedDeepCommand();
    // The spaces on both sides make the whole argument match, so a view that merely begins with
    // the same digits does not pass.
    ASSERT_TRUE(copied.contains(" --view " + QString::fromStdString(viewText(chain)) + " "))
        << copied.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectToShowWhatItDraws(copied));
}

// Under a locale that writes decimals with a comma, Deep takes the view exactly as its doubles
// are, and the command copied names it as fractal-render reads it.
TEST_F(XServer, DeepKeepsTheExactViewUnderACommaLocale) {
    QTemporaryDir locales;
    // Compiles the locale into a temporary directory, so the test does not depend on which locales
    // the machine has installed. LOCPATH then tells the program where to find it.
    ASSERT_EQ(QProcess::execute("localedef",
                                {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")}),
              0);
    environment.insert("LOCPATH", locales.path());
    environment.insert("LC_ALL", "de_DE.UTF-8");
    ASSERT_NO_FATAL_FAILURE(startProgram());
    click(512 + 44, 8 + 12); // Render
    View view;
    ASSERT_TRUE(shows(windowPicture(view)));
    xdotool({"mousemove", "--window", window, "98", "78", "mousedown", "1"});
    xdotool({"mousemove", "--window", window, "338", "268", "mouseup", "1"});
    zoomTo(view, 90, 70, 330, 260);
    ASSERT_TRUE(shows(windowPicture(view)));

    xdotool({"key", "--window", window, "ctrl+d"});
    xdotool({"mousemove", "--window", window, "268", "158", "mousedown", "1"});
    xdotool({"mousemove", "--window", window, "168", "238", "mouseup", "1"});
    // A double has a finite decimal expansion of at most 767 significant digits. This format
    // prints 768, so nothing is rounded, and with sign, point and exponent the text still fits
    // into 800 characters.
    const auto exact = [](double value) {
        char digits[800];
        std::snprintf(digits, sizeof digits, "%.767e", value);
        return Decimal::parse(digits);
    };
    DeepView deep{exact(view.xmin), exact(view.xmax), exact(view.ymin), exact(view.ymax), true};
    // The drag above ran from right to left, from picture point (260, 150) to (160, 230); here its
    // corners are already in order.
    zoomTo(deep, 160, 150, 260, 230);
    xdotool({"key", "--window", window, "ctrl+shift+c"});
    const QString copied = copiedDeepCommand();
    ASSERT_TRUE(copied.contains(" --view " + QString::fromStdString(viewText(deep)) + " "))
        << copied.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectToShowWhatItDraws(copied));
}

TEST_F(XServer, TheCloseKeyEndsALongRender) {
    ASSERT_NO_FATAL_FAILURE(startLongRender(true));
    QElapsedTimer clock;
    clock.start();
    xdotool({"key", "--window", window, "alt+F4"});
    ASSERT_TRUE(program.waitForFinished(kLimit)) << "Alt+F4 did not end the program";
    std::printf("the program ended %lld ms after Alt+F4\n", clock.elapsed());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(XServer, TheWindowComesUpCentredEveryTime) {
    // Where a window comes up can depend on timing between the program and the window manager, so
    // a single launch would prove little.
    for (int launch = 0; launch < 10; ++launch) {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        EXPECT_TRUE(centred()) << "launch " << launch;
        program.kill();
        // The same QProcess object starts the next launch, which it can do only after the previous
        // process has ended.
        program.waitForFinished();
        // Forgets the old place, so that the next launch does not count as settled merely because
        // its window appears where the last one stood.
        origin = {};
    }
}
