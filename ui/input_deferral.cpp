#include "ui/input_deferral.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace fractal {

namespace {

// Input as the window system hands it to a window, before Qt sends it on to a control, and
// the shortcuts Qt has already matched to a key.
bool isInput(const QObject* watched, const QEvent* event) {
    switch (event->type()) {
    case QEvent::Shortcut:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return watched->isWindowType();
    default:
        return false;
    }
}

bool isEsc(const QEvent* event) {
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
           static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// A copy that keeps the event as it was. Qt shares a pointer event's points with the device,
// which later events move, so a plain clone of a press would be replayed where the release was.
std::unique_ptr<QEvent> kept(const QEvent* event) {
    std::unique_ptr<QEvent> copy;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        copy = std::make_unique<QMouseEvent>(
            mouse->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
            mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        static_cast<QInputEvent*>(copy.get())->setTimestamp(mouse->timestamp());
        break;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        copy = std::make_unique<QWheelEvent>(
            wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
            wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
            wheel->source(), wheel->pointingDevice());
        static_cast<QInputEvent*>(copy.get())->setTimestamp(wheel->timestamp());
        break;
    }
    default:
        copy.reset(event->clone());
    }
    return copy;
}

} // namespace

InputDeferral::InputDeferral(QWidget* exitControl, std::function<void()> stopRender)
    : exitControl_(exitControl), stopRender_(std::move(stopRender)) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputDeferral::~InputDeferral() {
    QCoreApplication::instance()->removeEventFilter(this);
    for (auto& [receiver, event] : waiting_) {
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

bool InputDeferral::meantForExit(QObject* watched, QEvent* event) const {
    if (!exitControl_ || watched != exitControl_->window()->windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        return exitControl_->window()->childAt(at) == exitControl_;
    }
    default:
        return false;
    }
}

bool InputDeferral::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(watched, event) || meantForExit(watched, event))
        return false;
    if (watched->isWindowType() && isEsc(event)) {
        if (event->type() == QEvent::KeyPress)
            stopRender_();
        return true;
    }
    waiting_.emplace_back(watched, kept(event));
    return true;
}

} // namespace fractal
