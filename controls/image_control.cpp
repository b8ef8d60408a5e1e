/*
 * Paints the picture and turns Qt's mouse, wheel and key events into calls to the owner's
 * handlers. A left press grabs the mouse and starts either an ordinary drag or a pan; the matching
 * release, or cancelHold when the grab has to be given up, ends it. An application-wide event
 * filter adds the releases Qt sends to other widgets and notices when the window is blocked,
 * deactivated or hidden.
 */
#include "controls/image_control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <utility>

namespace fractal {

namespace {

// The back and forward buttons go through the history; they never drag or zoom.
bool isSideButton(Qt::MouseButton button) {
    return button == Qt::BackButton || button == Qt::ForwardButton;
}

} // namespace

ImageControl::ImageControl(QWidget* parent, QSize size)
    : QWidget(parent), picture_(size, QImage::Format_RGB32) {
    picture_.fill(Qt::white);
    // Without tracking, Qt reports moves only while a button is down.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Releases meant for the picture can be sent to other widgets (see takeRelease).
    qApp->installEventFilter(this);
}

void ImageControl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), picture_, event->rect());
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
    if (isSideButton(event->button())) {
        const auto& handler = event->button() == Qt::BackButton ? onBackButton : onForwardButton;
        if (handler)
            handler();
        return;
    }
    const bool pan = (event->modifiers() & Qt::ControlModifier) || spaceHeld_;
    // With no onPanStart set, Ctrl and left is an ordinary press and goes to onMouseDown.
    if (event->button() == Qt::LeftButton && pan && onPanStart) {
        grabMouse();
        panning_ = true;
        // Kept so that a pan whose hold is lost can end where it began, which undoes its movement.
        panStart_ = event->position().toPoint();
        deliver(onPanStart, panStart_);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        grabMouse();
        leftPressedHere_ = true;
    }
    deliver(onMouseDown, event->position().toPoint());
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (panning_)
        return deliver(onPanMove, position);
    // Qt holds the mouse for every button; only a left press should.
    if (holding() || rect().contains(position))
        deliver(onMouseMove, position);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (isSideButton(event->button()))
        return;
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && panning_) {
        releaseMouse();
        panning_ = false;
        return deliver(onPanEnd, position);
    }
    // While the mouse is held, the release counts wherever it happens; the branch below takes one
    // without a hold only over the picture.
    if (event->button() == Qt::LeftButton && holding()) {
        releaseMouse();
        leftPressedHere_ = false;
        deliver(onMouseUp, position);
    } else if (rect().contains(position)) {
        if (event->button() == Qt::LeftButton)
            leftPressedHere_ = false;
        deliver(onMouseUp, position);
    }
}

void ImageControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        cancelHold();
    QWidget::changeEvent(event);
}

bool ImageControl::eventFilter(QObject* watched, QEvent* event) {
    // The picture's own releases are left out, as mouseReleaseEvent handles them and onMouseUp
    // would otherwise run twice.
    if (event->type() == QEvent::MouseButtonRelease && watched != this && watched->isWidgetType())
        takeRelease(static_cast<QWidget*>(watched), *static_cast<QMouseEvent*>(event));
    else if (watched == window() &&
             (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate ||
              event->type() == QEvent::Hide))
        cancelHold();
    return QWidget::eventFilter(watched, event);
}

// Qt sends a release to the widget that was pressed. A right or middle press elsewhere, or a
// left press here whose hold was lost, still ends over the picture when released there.
void ImageControl::takeRelease(const QWidget* receiver, const QMouseEvent& event) {
    // An ignored release is offered to each parent in turn with the same timestamp, so a repeat of
    // the last one taken is dropped.
    if (receiver->window() != window() || event.timestamp() == lastTakenRelease_)
        return;
    // A left press on another control belongs to that control, even when the button comes up over
    // the picture.
    if ((event.button() == Qt::LeftButton && !leftPressedHere_) || isSideButton(event.button()))
        return;
    const QPoint position = mapFromGlobal(event.globalPosition().toPoint());
    if (!rect().contains(position))
        return;
    lastTakenRelease_ = event.timestamp();
    if (event.button() == Qt::LeftButton)
        leftPressedHere_ = false;
    deliver(onMouseUp, position);
}

// Ends a drag or pan early. leftPressedHere_ stays set after an ordinary drag, so that takeRelease
// can still deliver the real release later.
void ImageControl::cancelHold() {
    if (!holding())
        return;
    // Let go before any handler runs: holding() is then false, so a handler that opens a dialog
    // and blocks the window can't bring about a second ending.
    releaseMouse();
    if (std::exchange(panning_, false))
        return deliver(onPanEnd, panStart_);
    deliver(onMouseUp, QPoint(-1, -1));
}

void ImageControl::wheelEvent(QWheelEvent* event) {
    constexpr int kNotch = 120;
    wheelRest_ += event->angleDelta().y();
    // Division truncates towards zero and the rest keeps its sign, so both directions add up
    // alike: three steps of 50 give one notch and leave 30, three of -50 give -1 and leave -30.
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    if (notches != 0 && onWheel)
        onWheel(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()),
                notches);
    event->accept();
}

void ImageControl::keyPressEvent(QKeyEvent* event) {
    // Space is taken only where panning is possible; otherwise it reaches onKey like other keys.
    if (event->key() == Qt::Key_Space && onPanStart) {
        spaceHeld_ = true;
        return;
    }
    if (!onKey || !onKey(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}

void ImageControl::keyReleaseEvent(QKeyEvent* event) {
    // A held key may send repeated releases, which must not end the pan mode while Space is still
    // down.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spaceHeld_ = false;
    QWidget::keyReleaseEvent(event);
}

void ImageControl::focusInEvent(QFocusEvent* event) {
    if (onFocusChanged)
        onFocusChanged(true);
    QWidget::focusInEvent(event);
}

void ImageControl::focusOutEvent(QFocusEvent* event) {
    // The release of Space will go to whichever widget has the keyboard next, so the flag would
    // otherwise stay set.
    spaceHeld_ = false;
    if (onFocusChanged)
        onFocusChanged(false);
    QWidget::focusOutEvent(event);
}

void ImageControl::deliver(const MouseHandler& handler, QPoint position) {
    // The window's handlers take coordinates as the desktop delivers them: signed 16 bits, so a
    // hold dragged far outside wraps as it does there.
    if (handler)
        handler(static_cast<qint16>(position.x()), static_cast<qint16>(position.y()));
}

} // namespace fractal
