/*
 * Paints a picture and passes mouse events on to the onMouseDown, onMouseMove and onMouseUp
 * handlers. A left press grabs the mouse, and until it is released, moves and the left release are
 * delivered even from outside the widget. A hold cut short by disabling the widget, or by its
 * window being blocked, deactivated or hidden, ends in cancelHold, which reports a release at (-1,
 * -1).
 */
#include "image.h"

#include <QMouseEvent>
#include <QPainter>

namespace fractal {

Image::Image(QWidget* parent, QSize size) : QWidget(parent), picture_(size, QImage::Format_RGB32) {
    picture_.fill(Qt::white);
    setMouseTracking(true);
    // Qt no longer erases the background, so paintEvent must cover the exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Blocking and deactivation are reported to the top-level window, hence a filter on it.
    window()->installEventFilter(this);
}

void Image::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), picture_, event->rect());
}

void Image::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        grabMouse();
    deliver(onMouseDown, event->position().toPoint());
}

void Image::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // Qt holds the mouse for every button; only a left press should.
    if (holding() || rect().contains(position))
        deliver(onMouseMove, position);
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && holding()) {
        releaseMouse();
        deliver(onMouseUp, position);
    } else if (rect().contains(position)) {
        deliver(onMouseUp, position);
    }
}

void Image::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        cancelHold();
    QWidget::changeEvent(event);
}

bool Image::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate ||
         event->type() == QEvent::Hide))
        cancelHold();
    return QWidget::eventFilter(watched, event);
}

void Image::cancelHold() {
    if (!holding())
        return;
    // The grab ends before the handler runs, as in mouseReleaseEvent.
    releaseMouse();
    deliver(onMouseUp, QPoint(-1, -1));
}

void Image::deliver(const MouseHandler& handler, QPoint position) {
    if (handler)
        handler(static_cast<qint16>(position.x()), static_cast<qint16>(position.y()));
}

} // namespace fractal
