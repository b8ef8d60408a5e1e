/*
 * Sends keys, wheel notches and drags to the picture and compares the result with a view built
 * from the same steps by zoomTo. Keys and notches change the view at once but leave the render to
 * settleTimer, so a run of them becomes one render and one step of history. Enter and the release
 * of a drag render without that delay. The tests therefore either wait for settled() or check that
 * the timer is not running before they compare pictures.
 */
#include "controls/progress_bar.h"
#include "deep/deep_view.h"
#include "tests/ui/form_fixture.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

using namespace fractal;

// The picture's gestures beyond the drag: keys, the wheel and the pan.
class Gestures : public FormTest {
  protected:
    // Without a receiver the event goes straight to the picture, in its own coordinates. With one,
    // such as the window's handle, the position is given in window coordinates, and Qt finds the
    // picture itself as it does for real input.
    void wheel(QPoint at, int notches, QObject* receiver = nullptr) {
        const QPoint inWindow = form->picture->mapTo(form.get(), at);
        QWheelEvent event(receiver ? QPointF(inWindow) : QPointF(at),
                          QPointF(form->picture->mapToGlobal(at)), {}, {0, 120 * notches},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(receiver ? receiver : form->picture, &event);
    }
    void mouse(QEvent::Type type, QPoint p, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, p, form->picture->mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(form->picture, &event);
    }
    void focusPicture() {
        // The picture comes right after deepBox in the tab order, so one Tab reaches it the way a
        // keyboard user would.
        form->deepBox->setFocus();
        QTest::keyClick(form->deepBox, Qt::Key_Tab);
        ASSERT_TRUE(form->picture->hasFocus());
    }
    // Renders once the gestures pause; waits for that, not for a time.
    bool settled() {
        return QTest::qWaitFor([&] { return !form->settleTimer->isActive(); });
    }
    QString described() const { return form->picture->accessibleDescription(); }
};

TEST_F(Gestures, ThePictureIsLastInTheTabOrderAndFramedOutsideItsPixelsWhenFocused) {
    clickRender();
    const QImage before = form->grab().toImage();
    form->renderButton->setFocus();
    // The limit of 8 ends the loop if deepBox is not in the tab order. Each Tab goes to the widget
    // that has the focus at that moment.
    for (int tab = 0; tab < 8 && !form->deepBox->hasFocus(); ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(form->deepBox->hasFocus());
    QTest::keyClick(form->deepBox, Qt::Key_Tab);
    EXPECT_TRUE(form->picture->hasFocus());
    const QImage framed = form->grab().toImage();
    // The picture covers columns 8 to 507 and rows 8 to 407 of the window, so x 5 lies left of it
    // and y 409 below it. The frame may change those pixels but none inside.
    EXPECT_NE(framed.pixel(5, 200), before.pixel(5, 200));
    EXPECT_NE(framed.pixel(300, 409), before.pixel(300, 409));
    EXPECT_EQ(framed.copy(8, 8, kWidth, kHeight), before.copy(8, 8, kWidth, kHeight));
    QTest::keyClick(form->picture, Qt::Key_Tab);
    EXPECT_TRUE(form->renderButton->hasFocus());
}

TEST_F(Gestures, KeysZoomAboutTheCentreAndPanByAQuarterAndEnterRendersAtOnce) {
    clickRender();
    focusPicture();
    View expected = preset(kMandelbrot);
    const struct {
        Qt::Key key;
        PixelFraction move;
    } steps[] = {
        {Qt::Key_Plus, {125, 100, 375, 300, 1}}, {Qt::Key_Right, {125, 0, 625, 400, 1}},
        {Qt::Key_Down, {0, 100, 500, 500, 1}},   {Qt::Key_Minus, {-250, -200, 750, 600, 1}},
        {Qt::Key_Left, {-125, 0, 375, 400, 1}},  {Qt::Key_Up, {0, -100, 500, 300, 1}}};
    for (const auto& step : steps) {
        QTest::keyClick(form->picture, step.key);
        zoomTo(expected, step.move);
        EXPECT_TRUE(form->settleTimer->isActive()) << step.key;
        // Waiting after each key gives each step a render of its own, so that each also becomes a
        // step of history.
        ASSERT_TRUE(settled());
        EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30)) << step.key;
    }
    QTest::keyClick(form->picture, Qt::Key_Plus);
    QTest::keyClick(form->picture, Qt::Key_Plus);
    // Enter comes while the timer is still running for the two Plus keys. It must render their
    // common view at once and stop the timer, or the same view would be drawn again.
    QTest::keyClick(form->picture, Qt::Key_Return);
    EXPECT_FALSE(form->settleTimer->isActive());
    zoomTo(expected, {125, 100, 375, 300, 1});
    zoomTo(expected, {125, 100, 375, 300, 1});
    EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30));
    // Plus and Minus in the table cancel out, so only the last two Plus keys count: 2 times 2 is
    // 4.
    EXPECT_EQ(described(), QString::fromUtf8("Mandelbrot set, MaxIter 30, magnified \u00d74"));
    EXPECT_EQ(errors, QStringList{});

    // Each view rendered is one step back.
    QTest::keyClick(form->picture, Qt::Key_Left, Qt::AltModifier);
    View before = preset(kMandelbrot);
    // One step back undoes both Plus keys, since they were rendered together, and lands on the
    // view after the six steps.
    for (const auto& step : steps)
        zoomTo(before, step.move);
    EXPECT_EQ(picture(), windowPicture(before, kMandelbrot, 30));
}

TEST_F(Gestures, WheelNotchesKeepThePointUnderThePointerAndRenderOnceTheyStop) {
    clickRender();
    const QImage rendered = picture();
    const View start = form->view;
    // Off the centre, so a zoom that ignored the pointer would shift this point and fail.
    const QPoint at(123, 77);
    wheel(at, 1);
    EXPECT_NE(picture(), rendered) << "the picture is scaled at once";
    EXPECT_TRUE(form->settleTimer->isActive());
    wheel(at, 2);
    wheel(at, -1);
    const View zoomed = form->view;
    // Double bounds are rounded at each notch, so the point may drift in its last bits. The deep
    // mode test below asks for equality instead.
    EXPECT_NEAR(columnX(zoomed, at.x()), columnX(start, at.x()), 1e-15);
    EXPECT_NEAR(rowY(zoomed, at.y()), rowY(start, at.y()), 1e-15);
    // The notches add up to 1 + 2 - 1 = 2, and each scales by 5/4, which makes 1.5625. The
    // description rounds this to 1.6.
    EXPECT_NEAR((start.xmax - start.xmin) / (zoomed.xmax - zoomed.xmin), 1.5625, 1e-12);
    ASSERT_TRUE(settled());
    EXPECT_EQ(picture(), windowPicture(zoomed, kMandelbrot, 30));
    EXPECT_EQ(described(), QString::fromUtf8("Mandelbrot set, MaxIter 30, magnified \u00d71.6"));
    form->goBack();
    EXPECT_EQ(picture(), rendered) << "one view rendered for the notches together";
}

TEST_F(Gestures, ADragBeforeTheNotchesRenderZoomsFromTheirViewAtOnce) {
    clickRender();
    wheel({250, 200}, 1);
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::NoModifier);
    // The press must stop the pending render of the notch, while the view it already set stays and
    // is the one the band is measured in.
    EXPECT_FALSE(form->settleTimer->isActive()) << "no render under the band";
    mouse(QEvent::MouseButtonRelease, {300, 260}, Qt::NoModifier);
    View expected = preset(kMandelbrot);
    // 500 and 400 are over 2, so the notch is about (250, 200), and 5 over 4 is its scale. The
    // band has to come second, because its pixels refer to the view after the notch.
    zoomTo(expected, zoomAbout(500, 400, 2, 5, 4));
    zoomTo(expected, 100, 100, 300, 260);
    EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30));
}

TEST_F(Gestures, WheelNotchesInDeepModeKeepThePointExactly) {
    form->deepBox->setChecked(true);
    clickRender();
    const DeepView start = form->deepView;
    const QPoint at(401, 33);
    wheel(at, 3);
    wheel(at, -1);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(columnX(form->deepView, at.x(), {}), columnX(start, at.x(), {}));
    EXPECT_EQ(rowY(form->deepView, at.y(), {}), rowY(start, at.y(), {}));
    // Two notches in remain, and 5/4 squared is 25/16. Rationals keep this an exact comparison,
    // with no division rounded on either side.
    EXPECT_EQ((start.xmax - start.xmin).rational(),
              (form->deepView.xmax - form->deepView.xmin).rational() * 25 / 16);
    ASSERT_TRUE(settled());
    EXPECT_EQ(described(), QString::fromUtf8("Mandelbrot set, MaxIter 30, magnified \u00d71.6"));
}

TEST_F(Gestures, ACtrlDragMovesThePictureWithThePointerAndAPlainDragStillZooms) {
    clickRender();
    const QImage rendered = picture();
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::ControlModifier);
    mouse(QEvent::MouseMove, {150, 120}, Qt::ControlModifier);
    // The pointer moved by (50, 20), so the old top left corner now lies there. Only the 450 by
    // 380 pixels still on screen can be compared, as the strips left and above have no old pixels.
    EXPECT_EQ(picture().copy(50, 20, 450, 380), rendered.copy(0, 0, 450, 380));
    mouse(QEvent::MouseButtonRelease, {150, 120}, Qt::ControlModifier);
    View expected = preset(kMandelbrot);
    // The view goes against the pointer: moving the picture right and down shows what lies to the
    // left and above.
    zoomTo(expected, movedBy(-50, -20, 1));
    EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30));
    // The release has rendered already, so no delayed render may be waiting.
    EXPECT_FALSE(form->settleTimer->isActive());

    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::NoModifier);
    mouse(QEvent::MouseButtonRelease, {300, 260}, Qt::NoModifier);
    zoomTo(expected, 100, 100, 300, 260);
    EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30));
}

TEST_F(Gestures, ALeftDragWithSpaceHeldMovesThePictureToo) {
    clickRender();
    // The key events are sent to the picture, so it is given the focus first, as it would have for
    // a user holding Space.
    focusPicture();
    QTest::keyPress(form->picture, Qt::Key_Space);
    mouse(QEvent::MouseButtonPress, {200, 200}, Qt::NoModifier);
    // No move event comes in between, so the release alone has to carry the whole distance. The
    // pointer goes by (-20, 30), which moves the view by (20, -30).
    mouse(QEvent::MouseButtonRelease, {180, 230}, Qt::NoModifier);
    QTest::keyRelease(form->picture, Qt::Key_Space);
    View expected = preset(kMandelbrot);
    zoomTo(expected, movedBy(20, -30, 1));
    EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30));
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::NoModifier); // Space is up: a band again
    mouse(QEvent::MouseButtonRelease, {300, 260}, Qt::NoModifier);
    zoomTo(expected, 100, 100, 300, 260);
    EXPECT_EQ(picture(), windowPicture(expected, kMandelbrot, 30));
}

// A notch that comes while a render of a notch's view runs stops it, and the next render is
// of both: the view on screen is the one the notches go from.
TEST_F(Gestures, ARenderInProgressGivesWayToTheNewerView) {
    form->deepBox->setChecked(true);
    form->maxIterEdit->setText("3000");
    const DeepView start = form->deepView;
    const QPoint at(200, 150);
    wheel(at, 1);
    bool sent = false;
    QObject::connect(form->progressBar, &QProgressBar::valueChanged, form.get(), [&] {
        // sent is set before the notch goes out, because progress may be reported again while it
        // is handled and must not send a third. It goes through the window's handle, as input
        // arriving during a render would.
        if (!std::exchange(sent, true))
            wheel(at, 1, form->windowHandle());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent; }));
    ASSERT_TRUE(settled());
    DeepView expected = start;
    expected.zoomed = true;
    // (200, 150) is written as 400 and 300 over 2. Both notches are at the same point, each with a
    // scale of 5/4.
    zoomTo(expected, zoomAbout(400, 300, 2, 5, 4));
    zoomTo(expected, zoomAbout(400, 300, 2, 5, 4));
    // The timer stops before its render is done, so this waits for the description of a finished
    // picture. It must name both notches together: 1.25 squared is 1.5625, shown as 1.6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return described().contains("magnified"); }, 60000));
    EXPECT_EQ(viewText(form->deepView), viewText(expected));
    EXPECT_EQ(described(), QString::fromUtf8("Mandelbrot set, MaxIter 3000, magnified \u00d71.6"));
    EXPECT_EQ(errors, QStringList{});
}
