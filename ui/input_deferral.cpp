#include "ui/input_deferral.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <memory>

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

// An input event as it was given, made again when its turn comes. Qt shares a pointer event's
// points with the device, which later events move, so a kept QMouseEvent would be handed over
// where the next one happened: a mouse event is kept as its values and made just before it is
// sent.
struct KeptInput {
    QPointer<QObject> receiver;
    std::function<std::unique_ptr<QEvent>()> make;
};

KeptInput kept(QObject* receiver, const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        return {receiver,
                [type = mouse->type(), position = mouse->position(), scene = mouse->scenePosition(),
                 global = mouse->globalPosition(), button = mouse->button(),
                 buttons = mouse->buttons(), modifiers = mouse->modifiers(),
                 device = mouse->pointingDevice(),
                 timestamp = mouse->timestamp()]() -> std::unique_ptr<QEvent> {
                    auto made = std::make_unique<QMouseEvent>(type, position, scene, global, button,
                                                              buttons, modifiers, device);
                    made->setTimestamp(timestamp);
                    return made;
                }};
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        return {receiver,
                [position = wheel->position(), global = wheel->globalPosition(),
                 pixels = wheel->pixelDelta(), angle = wheel->angleDelta(),
                 buttons = wheel->buttons(), modifiers = wheel->modifiers(), phase = wheel->phase(),
                 inverted = wheel->inverted(), source = wheel->source(),
                 device = wheel->pointingDevice(),
                 timestamp = wheel->timestamp()]() -> std::unique_ptr<QEvent> {
                    auto made =
                        std::make_unique<QWheelEvent>(position, global, pixels, angle, buttons,
                                                      modifiers, phase, inverted, source, device);
                    made->setTimestamp(timestamp);
                    return made;
                }};
    }
    default:
        return {receiver, [copy = std::shared_ptr<QEvent>(event->clone())] {
                    return std::unique_ptr<QEvent>(copy->clone());
                }};
    }
}

std::deque<KeptInput>& waiting() {
    static std::deque<KeptInput> inputs;
    return inputs;
}

int& activeDeferrals() {
    static int count = 0;
    return count;
}

// The event being handed over, which no filter here keeps again.
const QEvent*& handingOver() {
    static const QEvent* event = nullptr;
    return event;
}

// While input waits, input that comes after it goes behind it, render or not: it is handed
// over in the order it came.
class LateInput : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event == handingOver() || !isInput(watched, event))
            return false;
        waiting().push_back(kept(watched, event));
        return true;
    }
};

void keepLateInput(bool keep) {
    static LateInput filter;
    static bool installed = false;
    if (keep == installed)
        return;
    installed = keep;
    if (keep)
        QCoreApplication::instance()->installEventFilter(&filter);
    else
        QCoreApplication::instance()->removeEventFilter(&filter);
}

// Hands over the oldest input that waited, and asks for the next turn first: should this one
// start a render, that turn finds it running and leaves the rest waiting for its end.
void handOverNext() {
    if (activeDeferrals() > 0)
        return;
    if (waiting().empty()) {
        keepLateInput(false);
        return;
    }
    KeptInput input = std::move(waiting().front());
    waiting().pop_front();
    QMetaObject::invokeMethod(qApp, handOverNext, Qt::QueuedConnection);
    if (input.receiver) {
        const std::unique_ptr<QEvent> event = input.make();
        handingOver() = event.get();
        QCoreApplication::sendEvent(input.receiver, event.get());
        handingOver() = nullptr;
    }
}

} // namespace

InputDeferral::InputDeferral(QWidget* exitControl, std::function<void()> stopRender,
                             std::function<bool(QObject* window, QPoint at)> overPicture,
                             std::function<void()> giveWay, std::function<void()> dragGivesWay)
    : exitControl_(exitControl), stopRender_(std::move(stopRender)),
      overPicture_(std::move(overPicture)), giveWay_(std::move(giveWay)),
      dragGivesWay_(std::move(dragGivesWay)) {
    QCoreApplication::instance()->installEventFilter(this);
    ++activeDeferrals();
}

InputDeferral::~InputDeferral() {
    QCoreApplication::instance()->removeEventFilter(this);
    if (--activeDeferrals() == 0 && !waiting().empty()) {
        keepLateInput(true);
        QMetaObject::invokeMethod(qApp, handOverNext, Qt::QueuedConnection);
    }
}

void InputDeferral::drop() {
    waiting().clear();
    keepLateInput(false);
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

// A press of the left button alone on the picture, with no input waiting before it, the moves
// after it and its release: the release stops the render and waits, the rest go on at once, as
// do moves with no button down.
bool InputDeferral::dragGoesOn(QObject* watched, QEvent* event) {
    if (!dragGivesWay_ || !overPicture_)
        return false;
    const auto mouse = [event] { return static_cast<const QMouseEvent*>(event); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (dragging_ || !waiting().empty() || mouse()->button() != Qt::LeftButton ||
            mouse()->buttons() != Qt::LeftButton ||
            !overPicture_(watched, mouse()->position().toPoint()))
            return false;
        dragging_ = watched;
        return true;
    case QEvent::MouseMove:
        // Moves without a button say nothing a later turn needs, and would hold up a drag.
        return dragging_ == watched || mouse()->buttons() == Qt::NoButton;
    case QEvent::MouseButtonRelease:
        if (dragging_ != watched || mouse()->button() != Qt::LeftButton)
            return false;
        dragging_ = nullptr;
        dragGivesWay_();
        return false;
    default:
        return false;
    }
}

bool InputDeferral::eventFilter(QObject* watched, QEvent* event) {
    if (!isInput(watched, event) || meantForExit(watched, event))
        return false;
    if (dragGoesOn(watched, event))
        return false;
    if (watched->isWindowType() && isEsc(event)) {
        if (event->type() == QEvent::KeyPress)
            stopRender_();
        return true;
    }
    if (event->type() == QEvent::Wheel && overPicture_ && giveWay_ &&
        overPicture_(watched, static_cast<QWheelEvent*>(event)->position().toPoint()))
        giveWay_();
    waiting().push_back(kept(watched, event));
    return true;
}

} // namespace fractal
