#include "ui/input_deferral.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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
    waiting_.emplace_back(watched, event->clone());
    return true;
}

} // namespace fractal
