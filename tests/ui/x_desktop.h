#pragma once

// A desktop of the tests' own for the real program: an Xvfb server and a window manager that
// frames windows as on a desktop, with its own configuration (tests/ui/window_manager.xml), which
// keeps no click inside a window for itself. The tools come from scripts/install-deps.

#include <QColorSpace>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

class XDesktop : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {XVFB, XDOTOOL, IMPORT, XWININFO, XPROP, WINDOW_MANAGER})
            ASSERT_FALSE(QString(tool).isEmpty())
                << "needs Xvfb, xdotool, ImageMagick's import, x11-utils and openbox "
                   "(scripts/install-deps)";
        // A desktop whose window manager ends before it names itself on the root window (seen
        // once in many runs: it could not open the new server's display) is made again, twice
        // at most, with what it said kept for the failure.
        std::string said;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(startServer());
            if (startWindowManager(said))
                return;
            windowManager.kill();
            windowManager.waitForFinished();
            xvfb.terminate();
            xvfb.waitForFinished();
        }
        FAIL() << "the window manager did not start: " << said;
    }

    void startServer() {
        xvfb.start(XVFB, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        ASSERT_TRUE(xvfb.waitForReadyRead(20000)) << "Xvfb did not start";
        display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("WAYLAND_DISPLAY");
    }

    // The window manager names itself on the root window once it redirects the windows mapped
    // there: any window shown from then on is framed as soon as it handles events.
    bool startWindowManager(std::string& said) {
        windowManager.setProcessEnvironment(environment);
        windowManager.setProcessChannelMode(QProcess::MergedChannels);
        windowManager.start(WINDOW_MANAGER,
                            {"--sm-disable", "--config-file", WINDOW_MANAGER_CONFIG});
        if (!windowManager.waitForStarted())
            return false;
        bool named = false;
        waitFor([&] {
            named = run(XPROP, {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            return named || windowManager.waitForFinished(0) ||
                   windowManager.state() == QProcess::NotRunning;
        });
        if (!named)
            said += QString("%1 [%2] %3")
                        .arg(display)
                        .arg(windowManager.exitCode())
                        .arg(QString::fromLocal8Bit(windowManager.readAll()))
                        .toStdString();
        return named;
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

    void xdotool(const QStringList& arguments) { run(XDOTOOL, arguments); }

    // Polls until what holds; the limit only ends a test that would otherwise hang.
    static bool waitFor(const std::function<bool()>& what, int limitMilliseconds = kLimit) {
        for (const QDeadlineTimer deadline(limitMilliseconds); !deadline.hasExpired();) {
            if (what())
                return true;
            QThread::msleep(50);
        }
        return what();
    }

    QImage screenshot() {
        QImage shot = QImage::fromData(run(IMPORT, {"-window", "root", "png:-"}), "PNG")
                          .convertToFormat(QImage::Format_RGB32);
        shot.setColorSpace(QColorSpace()); // compare bare pixels, as the picture has no profile
        return shot;
    }

    // The first visible window whose name matches.
    QString findWindow(const QString& name) {
        QString found;
        waitFor([&] {
            found = QString::fromLatin1(run(XDOTOOL, {"search", "--onlyvisible", "--name", name}))
                        .section('\n', 0, 0);
            return !found.isEmpty();
        });
        return found;
    }

    // Where a window's client area lies on the screen.
    QPoint clientOrigin(const QString& id) {
        QPoint at;
        for (const QString& line : QString::fromLatin1(run(XWININFO, {"-id", id})).split('\n')) {
            if (line.contains("Absolute upper-left X:"))
                at.setX(line.section(':', 1).trimmed().toInt());
            if (line.contains("Absolute upper-left Y:"))
                at.setY(line.section(':', 1).trimmed().toInt());
        }
        return at;
    }

    // Presses a button at a point of the program's window's client area (1 clicks, 4 and 5 turn
    // the wheel).
    void click(int x, int y, const char* button = "1") {
        xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click",
                 button});
    }

    static constexpr int kLimit = 60000; // for what a test waits on, in milliseconds

    QProcess xvfb;
    QProcess windowManager;
    QProcess program;
    QString display;
    QProcessEnvironment environment;
    QString window; // the program's, once found
};

} // namespace testsupport
