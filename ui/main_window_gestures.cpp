// The picture's gestures beyond the design's drag: the wheel, the keys and the pan. Each moves
// the view by a rectangle between pixels (engine/view.h), exact in deep mode.
#include "ui/main_window.h"

#include "controls/error_box.h"
#include "controls/image_control.h"

#include <QCheckBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace fractal {

namespace {

// Each notch zooms by 5/4, which keeps deep mode's decimals finite; the keys by 2.
constexpr long kWheelMagnify = 5, kWheelShrink = 4;
constexpr long kKeyZoom = 2;
// The arrow keys move the view by a quarter of the picture.
constexpr long kPanPixelsX = kWidth / 4, kPanPixelsY = kHeight / 4;
constexpr int kSettleMilliseconds = 300;

} // namespace

void MainWindow::bindGestures(ImageControl* control) {
    const auto bindMouse = [this](ImageControl::MouseHandler& slot,
                                  void (MainWindow::*handler)(int, int)) {
        slot = [this, handler](int x, int y) { dispatch([=, this] { (this->*handler)(x, y); }); };
    };
    bindMouse(control->onMouseDown, &MainWindow::beginDrag);
    bindMouse(control->onMouseMove, &MainWindow::dragTo);
    bindMouse(control->onMouseUp, &MainWindow::endDrag);
    control->onBackButton = [this] { dispatch([this] { goBack(); }); };
    control->onForwardButton = [this] { dispatch([this] { goForward(); }); };
    bindMouse(control->onPanStart, &MainWindow::beginPan);
    bindMouse(control->onPanMove, &MainWindow::panTo);
    bindMouse(control->onPanEnd, &MainWindow::endPan);
    control->onWheel = [this](int x, int y, int notches) {
        dispatch([=, this] { wheelZoom(x, y, notches); });
    };
    control->onKey = [this](int key, Qt::KeyboardModifiers modifiers) {
        bool taken = false;
        dispatch([&] { taken = pictureKey(key, modifiers); });
        return taken;
    };
}

void MainWindow::unbindGestures(ImageControl* control) {
    control->onMouseDown = control->onMouseMove = control->onMouseUp = nullptr;
    control->onBackButton = control->onForwardButton = nullptr;
    control->onPanStart = control->onPanMove = control->onPanEnd = nullptr;
    control->onWheel = nullptr;
    control->onKey = nullptr;
}

void MainWindow::moveView(const PixelFraction& rect) {
    if (deepBox->isChecked())
        zoomTo(deepView, rect);
    else
        zoomTo(view, rect);
    collapseMeant_ = false;
    // Where the new view lies in the picture on screen: the window's picture is the middle of a
    // larger one at the same spacing.
    const PictureSize size = shownSize();
    const double across = static_cast<double>(rect.x1 - rect.x0) / (rect.denominator * kWidth);
    const double down = static_cast<double>(rect.y1 - rect.y0) / (rect.denominator * kHeight);
    const double left = (size.width - kWidth) / 2.0, top = (size.height - kHeight) / 2.0;
    const QRectF within(left + static_cast<double>(rect.x0) / rect.denominator - left * across,
                        top + static_cast<double>(rect.y0) / rect.denominator - top * down,
                        size.width * across, size.height * down);
    if (previewBase_.isNull()) {
        previewBase_ = shownPicture()->image().copy();
        previewRect_ = QRectF(previewBase_.rect());
    }
    const double scaleX = previewRect_.width() / size.width;
    const double scaleY = previewRect_.height() / size.height;
    previewRect_ =
        QRectF(previewRect_.x() + within.x() * scaleX, previewRect_.y() + within.y() * scaleY,
               within.width() * scaleX, within.height() * scaleY);
    showPreview(previewRect_);
    settleTimer->start(kSettleMilliseconds);
}

// The picture as the last render left it, its source rectangle filling the picture on screen.
void MainWindow::showPreview(const QRectF& source) {
    QImage& image = shownPicture()->image();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(QRectF(image.rect()), previewBase_, source);
    painter.end();
    shownPicture()->changed();
}

// A render began from a preview: it shows its own picture now, or, when stopped, the picture
// of the view it went back to.
void MainWindow::endPreview(bool restore) {
    if (previewBase_.isNull())
        return;
    if (restore) {
        shownPicture()->image() = previewBase_;
        shownPicture()->changed();
    }
    previewBase_ = QImage();
}

// The point under the pointer stays there: its pixel's corner, in halves of a pixel of the
// window's picture, since a larger picture has it in its middle.
void MainWindow::wheelZoom(int x, int y, int notches) {
    const PictureSize size = shownSize();
    const long px = 2L * x - (size.width - kWidth), py = 2L * y - (size.height - kHeight);
    for (; notches > 0; --notches)
        moveView(zoomAbout(px, py, 2, kWheelMagnify, kWheelShrink));
    for (; notches < 0; ++notches)
        moveView(zoomAbout(px, py, 2, kWheelShrink, kWheelMagnify));
}

bool MainWindow::pictureKey(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        moveView(zoomAbout(kWidth, kHeight, 2, kKeyZoom, 1));
        return true;
    case Qt::Key_Minus:
        moveView(zoomAbout(kWidth, kHeight, 2, 1, kKeyZoom));
        return true;
    case Qt::Key_Left:
        moveView(movedBy(-kPanPixelsX, 0, 1));
        return true;
    case Qt::Key_Right:
        moveView(movedBy(kPanPixelsX, 0, 1));
        return true;
    case Qt::Key_Up:
        moveView(movedBy(0, -kPanPixelsY, 1));
        return true;
    case Qt::Key_Down:
        moveView(movedBy(0, kPanPixelsY, 1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        render();
        return true;
    case Qt::Key_F11:
        toggleFullScreen();
        return true;
    case Qt::Key_Escape:
        if (!fullScreen_)
            return false;
        toggleFullScreen();
        return true;
    default:
        return false;
    }
}

void MainWindow::beginPan(int x, int y) {
    panFrom_ = QPoint(x, y);
    panning_ = true;
    if (previewBase_.isNull()) {
        previewBase_ = shownPicture()->image().copy();
        previewRect_ = QRectF(previewBase_.rect());
    }
    settleTimer->stop();
}

// The picture follows the pointer.
void MainWindow::panTo(int x, int y) {
    const PictureSize size = shownSize();
    const QPointF moved(static_cast<double>(panFrom_.x() - x) * previewRect_.width() / size.width,
                        static_cast<double>(panFrom_.y() - y) * previewRect_.height() /
                            size.height);
    showPreview(previewRect_.translated(moved));
}

void MainWindow::endPan(int x, int y) {
    panning_ = false;
    if (QPoint(x, y) != panFrom_)
        moveView(movedBy(panFrom_.x() - x, panFrom_.y() - y, 1));
    else
        showPreview(previewRect_);
    render();
}

// A focus frame round the picture, in the margin outside it, so that no pixel of it is hidden.
void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!picture->hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    // Two pixels wide, but one on the right, where the Deep box begins a pixel past the picture.
    painter.drawRect(picture->geometry().adjusted(-3, -3, 1, 2));
    painter.drawRect(picture->geometry().adjusted(-2, -2, 1, 1));
}

} // namespace fractal
