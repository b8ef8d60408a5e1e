/*
 * Sends mouse and key events to the form and compares what it draws with pictures the engine makes
 * straight from a View. The tests zoom their own copies of the views alongside the window, so its
 * history is checked against values worked out apart from it. The last test runs the copied
 * command as a separate process and compares the file it writes with the encoded picture on
 * screen.
 */
#include "platform/bmp_file.h"
#include "tests/ui/form_fixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

using namespace fractal;

// Back and forward through the views rendered, and the command that redraws one.
class History : public FormTest {
  protected:
    void zoom(int x0, int y0, int x1, int y1) {
        mouse(QEvent::MouseButtonPress, {x0, y0}, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, {x1, y1}, Qt::LeftButton);
    }
    // sendEvent runs the handlers before it returns, so a test can check the picture on its next
    // line. The held buttons are those after the event: the button itself on a press, none on a
    // release.
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button) {
        QMouseEvent event(type, p, form->picture->mapToGlobal(p), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, {});
        QApplication::sendEvent(form->picture, &event);
    }
    // Goes to the widget with the focus, as typed keys do, so a test sees whether that widget
    // keeps the key for itself.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), k,
                        modifiers);
    }
    void back() { key(Qt::Key_Left, Qt::AltModifier); }
    void forward() { key(Qt::Key_Right, Qt::AltModifier); }
    QImage shows(const View& view, int maxIter = 30) {
        return windowPicture(view, kMandelbrot, maxIter);
    }
};

TEST_F(History, BackAndForwardRenderTheViewsOfThisRun) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    clickRender();
    View views[4] = {preset(kMandelbrot)};
    const PixelRect drags[] = {{0, 0, 250, 200}, {100, 80, 300, 240}, {50, 50, 450, 350}};
    for (int k = 0; k < 3; ++k) {
        zoom(drags[k].x0, drags[k].y0, drags[k].x1, drags[k].y1);
        // The drag is in pixels of the picture then on screen, so the expected view starts from
        // the one before, not from the preset.
        views[k + 1] = views[k];
        zoomTo(views[k + 1], drags[k].x0, drags[k].y0, drags[k].x1, drags[k].y1);
    }
    ASSERT_EQ(picture(), shows(views[3]));

    back();
    back();
    EXPECT_EQ(picture(), shows(views[1]));
    forward();
    EXPECT_EQ(picture(), shows(views[2]));

    // An edit with the focus does not take the keys first; the controls as they are now apply.
    form->maxIterEdit->setText("50");
    form->originXEdit->setFocus();
    back();
    EXPECT_EQ(picture(), shows(views[1], 50));
    back();
    back(); // at the start: nothing
    EXPECT_EQ(picture(), shows(views[0], 50));

    // A new zoom drops the views ahead.
    zoom(0, 0, 250, 200);
    forward(); // at the end: nothing
    EXPECT_EQ(picture(), shows(views[1], 50));
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(History, TheSideButtonsGoBackAndForwardWithoutADrag) {
    clickRender();
    zoom(0, 0, 250, 200);
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::BackButton);
    mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::BackButton);
    EXPECT_FALSE(form->drag.dragging);
    EXPECT_EQ(picture(), shows(preset(kMandelbrot)));
    mouse(QEvent::MouseButtonPress, {10, 10}, Qt::ForwardButton);
    mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::ForwardButton);
    EXPECT_EQ(picture(), shows(zoomed(kMandelbrot, 0, 0, 250, 200)));
}

// The copied command, run, writes the bytes Save Pic writes.
TEST_F(History, CopyAsCommandRedrawsThePictureOnScreen) {
    QTemporaryDir dir;
    for (const int type : {kMandelbrot, kJulia}) {
        selectType(type);
        form->maxIterEdit->setText("100");
        form->originXEdit->setText("-0.8");
        form->originYEdit->setText("0.156");
        clickRender();
        zoom(120, 80, 220, 160);
        // Starts left of the 500 by 400 picture and ends below it, so the command must carry a
        // view that reaches past the previous one.
        zoom(-30, 10, 470, 420);
        QStringList command = copiedCommand().split(' ');
        ASSERT_EQ(command.value(0), "fractal-render");
        ASSERT_EQ(command.mid(command.size() - 2), (QStringList{"-o", "fractal.bmp"}));
        // Drops the program name and the last two words: of 12 words, mid(1, 9) keeps words 1 to
        // 9. The new -o puts the file in the test's directory.
        command = command.mid(1, command.size() - 3) + QStringList{"-o", dir.filePath("c.bmp")};
        QProcess render;
        render.start(FRACTAL_RENDER, command);
        ASSERT_TRUE(render.waitForFinished(60000));
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        EXPECT_EQ(readAll(dir.filePath("c.bmp")), encodeBmp(picture())) << type;
    }
}
