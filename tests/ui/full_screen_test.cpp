/*
 * Compares the F11 picture with one the engine draws at the screen's size. Window and full screen
 * share one view, kept for the window's proportions; full screen widens it to fill the screen, so
 * expected views go through widened(screenSize()) before drawing or measuring. The key helper
 * picks its receiver by whether full screen is up, while wheel needs F11 to have come first,
 * because it uses the full-screen picture directly. The remaining checks follow the notice, the
 * copied command and Esc between the two modes.
 */
#include "controls/progress_bar.h"
#include "deep/deep_view.h"
#include "platform/messages.h"
#include "tests/ui/form_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

using namespace fractal;

// F11: the picture alone at the screen's size, the window's view in its middle.
class FullScreen : public FormTest {
  protected:
    // Null while the window is not in full screen, which the tests use as the sign that it has
    // been left.
    ImageControl* full() const { return form->fullScreenPicture(); }
    PictureSize screenSize() const {
        const QSize size = form->screen()->geometry().size();
        return {size.width(), size.height()};
    }
    QImage shows(View view) const {
        // The view is taken by value, so widening it here leaves the caller's window view as it
        // was.
        zoomTo(view, widened(screenSize()));
        const Bitmap drawn = engineRender(view, inputs(kMandelbrot, 30), screenSize());
        const PixelRows rows = drawn.rows();
        QImage image(rows.width, rows.height, QImage::Format_RGB32);
        for (int y = 0; y < rows.height; ++y)
            for (int x = 0; x < rows.width; ++x)
                image.setPixel(x, y, 0xff000000u | rows.row(y)[x]);
        return image;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        // The cast gives both branches one pointer type, which the conditional needs.
        QTest::keyClick(full() ? static_cast<QWidget*>(full()) : form.get(), k, modifiers);
    }
    void wheel(QPoint at, int notches) {
        // A wheel notch is 120 units of angle in Qt, so -3 notches arrive as -360. The event
        // carries the position both within the picture and on the screen.
        QWheelEvent event(at, full()->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(full(), &event);
    }
    bool settled() {
        return QTest::qWaitFor([&] { return !form->settleTimer->isActive(); });
    }
};

TEST_F(FullScreen, F11FillsTheScreenKeepsTheGesturesAndEscReturnsWithTheView) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    clickRender();
    key(Qt::Key_F11);
    ASSERT_TRUE(full());
    EXPECT_TRUE(full()->isFullScreen());
    EXPECT_EQ(full()->image().size(), form->screen()->geometry().size());
    View view = preset(kMandelbrot);
    EXPECT_EQ(full()->image().convertToFormat(QImage::Format_RGB32), shows(view));

    key(Qt::Key_Plus);
    // The point is given as a numerator over the 2 that follows, so kWidth and kHeight stand for
    // the centre. The last two numbers, 2 and 1, double the magnification.
    zoomTo(view, zoomAbout(kWidth, kHeight, 2, 2, 1));
    ASSERT_TRUE(settled());
    EXPECT_EQ(full()->image().convertToFormat(QImage::Format_RGB32), shows(view));

    // A drag over the full-screen picture zooms into its band, as in the window.
    const int left = (screenSize().width - kWidth) / 2, top = (screenSize().height - kHeight) / 2;
    // The window's view sits in the middle of the screen. On 1920x1080 with a 500x400 view, left
    // is 710 and top 340, so the window's point (100, 80) is pressed at (810, 420).
    full()->onMouseDown(left + 100, top + 80);
    full()->onMouseUp(left + 300, top + 240);
    zoomTo(view, 100, 80, 300, 240);
    // Going through the screen's coordinates may round differently from the window's, so the
    // bounds are allowed to differ in their last bits.
    const auto near = [](const View& a, const View& b) {
        return std::abs(a.xmin - b.xmin) < 1e-15 && std::abs(a.xmax - b.xmax) < 1e-15 &&
               std::abs(a.ymin - b.ymin) < 1e-15 && std::abs(a.ymax - b.ymax) < 1e-15;
    };
    EXPECT_TRUE(near(form->view, view));

    key(Qt::Key_Escape);
    EXPECT_FALSE(full());
    // Drawn from form->view and not from view, since the two agree only to within rounding and
    // pictures are compared pixel by pixel.
    EXPECT_EQ(picture(), windowPicture(form->view, kMandelbrot, 30));
    EXPECT_TRUE(near(form->view, view));
    key(Qt::Key_F11);
    key(Qt::Key_F11);
    EXPECT_FALSE(full());

    // Closed as a window manager closes it: back to the window too.
    key(Qt::Key_F11);
    ASSERT_TRUE(full());
    full()->close();
    // The return to the window may come only after close() has returned, so events are processed
    // until full() is null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !full(); }));
    EXPECT_EQ(picture(), windowPicture(form->view, kMandelbrot, 30));
    EXPECT_TRUE(form->noticeText->parentWidget() == form.get());
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(FullScreen, CtrlShiftCCopiesTheCommandWithTheScreensSize) {
    clickRender();
    key(Qt::Key_F11);
    ASSERT_TRUE(full());
    full()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(full()));
    // Cleared first, so text from an earlier copy can't pass for the new command.
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString copied = QApplication::clipboard()->text();
    const QString size =
        QStringLiteral("--size %1x%2").arg(screenSize().width).arg(screenSize().height);
    EXPECT_TRUE(copied.contains(size)) << copied.toStdString();

    QTemporaryDir dir;
    QStringList command = copied.split(' ');
    // Drops the program's name and the last two words, then adds an output path in the temporary
    // directory.
    command = command.mid(1, command.size() - 3) + QStringList{"-o", dir.filePath("c.bmp")};
    QProcess render;
    render.start(FRACTAL_RENDER, command);
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(dir.filePath("c.bmp")), QByteArray::fromStdString(engineBmp(
                                                  [&] {
                                                      View view = preset(kMandelbrot);
                                                      // zoomTo changes its argument in place, so the
                                                      // surrounding lambda widens a local preset and
                                                      // returns it.
                                                      zoomTo(view, widened(screenSize()));
                                                      return view;
                                                  }(),
                                                  inputs(kMandelbrot, 30), screenSize())));
}

TEST_F(FullScreen, WheelNotchesKeepThePointUnderThePointerExactlyInDeepMode) {
    form->deepBox->setChecked(true);
    clickRender();
    key(Qt::Key_F11);
    ASSERT_TRUE(full());
    // Turns the window's view into the one the screen shows, in which a screen pixel's column and
    // row can be looked up.
    const auto wide = [&](DeepView view) {
        zoomTo(view, widened(screenSize()));
        return view;
    };
    const DeepView start = wide(form->deepView);
    // Close to the top right corner, where a zoom about the centre would move the point the
    // furthest.
    const QPoint at(screenSize().width - 7, 5);
    wheel(at, 2);
    wheel(at, -3);
    const DeepView now = wide(form->deepView);
    // Compared without tolerance: a notch scales by 5/4 or 4/5, and both are finite decimals, so
    // deep mode has nothing to round.
    EXPECT_EQ(columnX(now, at.x(), screenSize()), columnX(start, at.x(), screenSize()));
    EXPECT_EQ(rowY(now, at.y(), screenSize()), rowY(start, at.y(), screenSize()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(form->picture->accessibleDescription(),
              QString::fromUtf8("Mandelbrot set, MaxIter 30, magnified \u00d70.8"));
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(FullScreen, NotesShowOverThePictureThere) {
    form->view = View{-0.75, -0.75 + 2e-12, 0.1, 0.1 + 1.6e-12, true};
    form->beginDrag(0, 0);
    // Pixels are 4e-15 apart here, so 5 of them spread over 500 are 4e-17 apart, less than the
    // step of about 1.1e-16 between doubles near 0.75. The notice is therefore up before F11 and
    // has to move with the picture.
    form->endDrag(5, 4); // past the double's floor
    key(Qt::Key_F11);
    ASSERT_TRUE(full());
    EXPECT_TRUE(form->noticeText->isVisible());
    EXPECT_EQ(form->noticeText->parentWidget(), full());
    EXPECT_EQ(form->noticeText->text(), messages::kPastTheDoubleFloor);
    EXPECT_EQ(form->noticeText->width(), screenSize().width);
    key(Qt::Key_Escape);
    EXPECT_EQ(form->noticeText->parentWidget(), form.get());
    EXPECT_TRUE(form->noticeText->isVisible());
    // Back in the window, the notice must return to the picture's top left corner and not keep its
    // full-screen place or parent.
    EXPECT_EQ(form->noticeText->geometry().topLeft(), QPoint(8, 8));
}

// Esc while a render runs stops it and stays in full screen; the next Esc leaves.
TEST_F(FullScreen, EscDuringARenderStopsItFirst) {
    form->deepBox->setChecked(true);
    clickRender();
    form->maxIterEdit->setText("3000");
    bool sent = false;
    QObject::connect(form->progressBar, &QProgressBar::valueChanged, form.get(), [&] {
        // full() is tested first, so progress made before full screen doesn't use up the single
        // Esc. exchange sets sent before the key goes out, so progress reported while it is
        // handled sends no second one.
        if (!full() || std::exchange(sent, true))
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(full()->windowHandle(), &press);
    });
    key(Qt::Key_F11);
    // F11 returns only after its render has ended or been stopped, so sent is already decided
    // here.
    ASSERT_TRUE(sent);
    EXPECT_TRUE(full()) << "the first Esc stopped the render";
    key(Qt::Key_Escape);
    EXPECT_FALSE(full());
}
