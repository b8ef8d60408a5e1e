/*
 * Drives the window with synthetic mouse events and compares the resulting picture, pixel for
 * pixel, with the one expected for the same corners. A press sets one corner, moves draw an
 * inverted band, and a release orders the corners, zooms the view and renders. The view and the
 * drag's corners outlive a release, so later steps in a test build on earlier ones. One fixture
 * sends events straight to the picture; the other goes through the window, where Qt picks the
 * receiver. Failures inside a handler turn up as texts in the error list.
 */
#include "controls/rectangle.h"
#include "tests/ui/form_fixture.h"

#include <QMouseEvent>

#include <cfloat>

using namespace fractal;

namespace {

QPoint on(int x, int y) {
    return {x, y};
}

} // namespace

// Mouse events go straight to the picture, as the window system would hand them over.
class Zoom : public FormTest {
  protected:
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        // Qt's buttons() includes the button being pressed but not the one being released, so the
        // held set changes before the event is sent.
        held_ |= button;
        send(QEvent::MouseButtonPress, p, button);
    }
    // A move carries no button of its own; the buttons still down travel in the held set.
    void move(QPoint p) { send(QEvent::MouseMove, p, Qt::NoButton); }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        held_ &= ~button;
        send(QEvent::MouseButtonRelease, p, button);
    }

  private:
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button) {
        QMouseEvent event(type, p, form->picture->mapToGlobal(p), button, held_, Qt::NoModifier);
        QApplication::sendEvent(form->picture, &event);
    }
    Qt::MouseButtons held_;
};

TEST_F(Zoom, TheBandFollowsTheMouseAndLeavesNoTrace) {
    clickRender();
    const QImage rendered = picture();
    press(on(100, 100));
    EXPECT_EQ(picture(), rendered); // a press draws nothing
    move(on(150, 120));
    EXPECT_NE(picture(), rendered);
    // Each move inverts the old band away before drawing the next, so of these three bands only
    // the one to (400, 10) is left.
    move(on(20, 300));
    move(on(400, 10));
    QImage expected = rendered;
    drawRectangle(expected, {100, 100}, {400, 10}, PenMode::NotXor);
    EXPECT_EQ(picture(), expected);
    move(on(100, 100)); // back to the press point: an empty band
    EXPECT_EQ(picture(), rendered);
}

TEST_F(Zoom, ReleaseZoomsIntoTheRectangleWhicheverWayItWasDrawn) {
    const QPoint corners[][2] = {{{120, 80}, {220, 160}},
                                 {{220, 160}, {120, 80}},
                                 {{220, 80}, {120, 160}},
                                 {{120, 160}, {220, 80}}};
    for (const auto& c : corners) {
        // Clears the zoomed flag, so each pass zooms from the preset and not from the previous
        // pass's view.
        clickRender();
        press(c[0]);
        move(c[1]);
        release(c[1]);
        // The four drags name the same rectangle: (220, 80) to (120, 160), once ordered, is again
        // 120, 80, 220, 160.
        EXPECT_EQ(picture(),
                  windowPicture(zoomed(kMandelbrot, 120, 80, 220, 160), kMandelbrot, 30));
        EXPECT_TRUE(form->view.zoomed);
    }
    EXPECT_EQ(errors, QStringList{});
}

// Equal corners give a view of no width and no height, so every pixel stands for the same point.
TEST_F(Zoom, AClickCollapsesTheViewToOneColour) {
    press(on(120, 80));
    release(on(120, 80));
    EXPECT_EQ(form->view.xmin, form->view.xmax);
    EXPECT_EQ(form->view.ymin, form->view.ymax);
    const QRgb first = picture().pixel(0, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 500; ++x)
            ASSERT_EQ(picture().pixel(x, y), first);
}

TEST_F(Zoom, ALeftDragReleasedOutsideZoomsOut) {
    press(on(100, 100));
    move(on(-40, -30));
    // With the left button, positions outside the 500 by 400 picture count too: 600 lies past the
    // right edge, so the view grows on that side.
    release(on(600, 450));
    EXPECT_EQ(picture(), windowPicture(zoomed(kMandelbrot, 100, 100, 600, 450), kMandelbrot, 30));
    EXPECT_GT(form->view.xmax, 0.9);
}

TEST_F(Zoom, AfterAZoomTheOtherTypeZoomsOnUntilRender) {
    press(on(0, 0));
    release(on(250, 200));
    // Changing the type alone keeps the zoomed view: the second drag takes the lower right quarter
    // of the first drag's upper left quarter. Only the Render button brings back the type's
    // preset.
    selectType(kJulia);
    press(on(250, 200));
    release(on(500, 400));
    View view = zoomed(kMandelbrot, 0, 0, 250, 200);
    zoomTo(view, 250, 200, 500, 400);
    EXPECT_EQ(picture(), windowPicture(view, kJulia, 30));
    clickRender();
    EXPECT_EQ(picture(), windowPicture(preset(kJulia), kJulia, 30));
}

class OtherButton : public Zoom, public testing::WithParamInterface<Qt::MouseButton> {};

TEST_P(OtherButton, ZoomsOnlyWhenReleasedOverThePicture) {
    const Qt::MouseButton button = GetParam();
    const View before = form->view;
    press(on(100, 100), button);
    move(on(200, 150));
    const QImage banded = picture();
    move(on(-20, -20)); // not over the picture: not delivered
    EXPECT_EQ(picture(), banded);
    release(on(700, 500), button); // not delivered either
    EXPECT_TRUE(form->drag.dragging);
    EXPECT_EQ(form->view.xmin, before.xmin);

    // The held set is empty by now, yet the band still follows: the drag lasts until a release
    // reaches its handler.
    move(on(300, 300)); // the band goes on from the old press point
    QImage expected = banded;
    // Drawing the old band a second time removes it from the expected picture.
    drawRectangle(expected, {100, 100}, {200, 150}, PenMode::NotXor);
    drawRectangle(expected, {100, 100}, {300, 300}, PenMode::NotXor);
    EXPECT_EQ(picture(), expected);
    release(on(300, 300), button);
    EXPECT_FALSE(form->drag.dragging);
    EXPECT_EQ(picture(), windowPicture(zoomed(kMandelbrot, 100, 100, 300, 300), kMandelbrot, 30));
}

INSTANTIATE_TEST_SUITE_P(RightAndMiddle, OtherButton,
                         testing::Values(Qt::RightButton, Qt::MiddleButton), [](const auto& info) {
                             // Names the test cases by button instead of by index.
                             return info.param == Qt::RightButton ? "Right" : "Middle";
                         });

TEST_F(Zoom, ALostLeftHoldReleasesAtMinusOne) {
    press(on(100, 80));
    move(on(200, 160));
    // Disabling the window in mid-drag ends the left hold as a release at (-1, -1). Ordering makes
    // that the first corner and the press point (100, 80) the second.
    form->setEnabled(false);
    form->setEnabled(true);
    EXPECT_FALSE(form->drag.dragging);
    EXPECT_EQ(picture(), windowPicture(zoomed(kMandelbrot, -1, -1, 100, 80), kMandelbrot, 30));
}

TEST_F(Zoom, AReleaseWithoutAPressUsesTheLastPressPoint) {
    // The drag's corners start at zero, so without a press the rectangle runs from (0, 0).
    release(on(250, 200), Qt::RightButton);
    EXPECT_EQ(picture(), windowPicture(zoomed(kMandelbrot, 0, 0, 250, 200), kMandelbrot, 30));
}

TEST_F(Zoom, AnOverflowingZoomIsShownAndKeepsTheView) {
    // The width is exactly DBL_MAX, still finite. Pixel -400 lies 0.8 widths left of the left
    // edge, at about -1.3 DBL_MAX, which overflows.
    form->view = View{-DBL_MAX / 2, DBL_MAX / 2, -1, 1, true};
    const View before = form->view;
    press(on(400, 100));
    release(on(-400, 300)); // the new xmin lies beyond the largest double
    EXPECT_EQ(errors, QStringList{"Floating point overflow."});
    EXPECT_EQ(form->view.xmin, before.xmin);
    EXPECT_EQ(form->view.xmax, before.xmax);
    EXPECT_EQ(form->view.ymin, before.ymin);
    EXPECT_EQ(form->view.ymax, before.ymax);
}

TEST_F(Zoom, AFailedRenderLeavesTheLastBand) {
    // A MaxIter of 0 makes the render fail before it writes a pixel. The release handler doesn't
    // erase the band itself but leaves that to the render, so here the band stays.
    form->maxIterEdit->setText("0");
    const QImage blank = picture();
    press(on(50, 60));
    move(on(150, 160));
    release(on(150, 160));
    EXPECT_EQ(errors, QStringList{"Floating point division by zero."});
    QImage expected = blank;
    drawRectangle(expected, {50, 60}, {150, 160}, PenMode::NotXor);
    EXPECT_EQ(picture(), expected);
}

// Through the window, as the window system hands events over: Qt sends a release to the widget
// that was pressed.
class PressedElsewhere : public FormTest {
  protected:
    // Events sent to the window need window coordinates, while the tests give points within a
    // widget.
    QPoint inWindow(QWidget* widget, QPoint p) { return widget->mapTo(form.get(), p); }
    void press(QWidget* widget, QPoint p, Qt::MouseButton button) {
        QTest::mousePress(form->windowHandle(), button, {}, inWindow(widget, p));
    }
    void release(QWidget* widget, QPoint p, Qt::MouseButton button) {
        QTest::mouseRelease(form->windowHandle(), button, {}, inWindow(widget, p));
    }
};

TEST_F(PressedElsewhere, RightAndMiddleReleasesOverThePictureZoomFromTheLastPress) {
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        // Only the view needs resetting: the first release leaves the drag's start at (0, 0), as
        // ordering 0, 0, 250, 200 changes nothing.
        form->view = preset(kMandelbrot);
        press(form->renderButton, {10, 10}, button);
        release(form->picture, {250, 200}, button);
        EXPECT_EQ(picture(), windowPicture(zoomed(kMandelbrot, 0, 0, 250, 200), kMandelbrot, 30))
            << button;
    }
}

TEST_F(PressedElsewhere, ALeftPressOnAControlKeepsItsRelease) {
    press(form->saveButton, {10, 10}, Qt::LeftButton);
    // Qt gives this release to the button, so the picture sees none. It falls outside the button,
    // so it isn't a click either.
    release(form->picture, {250, 200}, Qt::LeftButton);
    EXPECT_FALSE(form->view.zoomed);
}

TEST_F(PressedElsewhere, AfterALostHoldTheRealReleaseOverThePictureZooms) {
    press(form->picture, {100, 80}, Qt::LeftButton);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(form.get(), &deactivate); // the hold ends at (-1, -1)
    View view = zoomed(kMandelbrot, -1, -1, 100, 80);
    EXPECT_EQ(picture(), windowPicture(view, kMandelbrot, 30));
    // The lost hold left (-1, -1) as the drag's start, so this release zooms a second time, from
    // there and within the view already zoomed.
    release(form->picture, {300, 300}, Qt::LeftButton);
    zoomTo(view, -1, -1, 300, 300);
    EXPECT_EQ(picture(), windowPicture(view, kMandelbrot, 30));
}

TEST_F(Zoom, ThePictureTellsAScreenReaderHowFarItIsMagnified) {
    // The description is set at the end of a successful render, so one has to run before it is
    // read.
    clickRender();
    EXPECT_EQ(form->picture->accessibleDescription(), "Mandelbrot set, MaxIter 30");
    press(on(0, 0));
    release(on(250, 200));
    EXPECT_EQ(form->picture->accessibleDescription(),
              QString::fromUtf8("Mandelbrot set, MaxIter 30, magnified \u00d72"));
    press(on(0, 0));
    release(on(50, 40));
    EXPECT_EQ(form->picture->accessibleDescription(),
              QString::fromUtf8("Mandelbrot set, MaxIter 30, magnified \u00d720"));
}
