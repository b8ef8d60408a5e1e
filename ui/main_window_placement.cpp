// Where the window appears: in the middle of the desktop, frame included, whatever the window
// manager does meanwhile.
#include "ui/main_window.h"

#include "controls/window_frame.h"

#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace fractal {

// The whole window, frame included, in the middle of the desktop.
QPoint MainWindow::centredPosition() const {
    const QRect desktop = screen()->geometry();
    const QSize own = frameGeometry().size();
    return {desktop.x() + std::max(0, (desktop.width() - own.width()) / 2),
            desktop.y() + std::max(0, (desktop.height() - own.height()) / 2)};
}

void MainWindow::showEvent(QShowEvent* event) {
    if (placement_ == Placement::NotShown) {
        placement_ = Placement::Placing;
        placementDeadline_.setRemainingTime(10000);
        move(centredPosition());
        placementTimer_ = new QTimer(this);
        placementTimer_->setInterval(50);
        connect(placementTimer_, &QTimer::timeout, this, [this] {
            settlePlacement();
            if (placement_ == Placement::Placed)
                placementTimer_->stop();
        });
        placementTimer_->start();
    }
    QWidget::showEvent(event);
}

// A window manager frames the window a moment after it is shown, and may place it itself
// meanwhile, dropping a move asked for while it does; no event says when both are over, and Qt
// believes the moves it asked for. So a timer asks the X server where the frame really is and
// moves it to the middle again until it has been seen there for half a second. Without a window
// manager there is no frame, and the first centring stands.
void MainWindow::settlePlacement() {
    constexpr int kChecksSeenInPlace = 10;
    if (placement_ != Placement::Placing)
        return;
    const std::optional<WindowFrame> frame = windowFrame(this);
    if (!frame || placementDeadline_.hasExpired()) {
        if (placementDeadline_.hasExpired())
            placement_ = Placement::Placed;
        return;
    }
    const QSize outer = size().grownBy(frame->extents);
    const QRect desktop = screen()->geometry();
    const QPoint middle(desktop.x() + std::max(0, (desktop.width() - outer.width()) / 2),
                        desktop.y() + std::max(0, (desktop.height() - outer.height()) / 2));
    const QPoint frameOrigin =
        frame->clientOrigin - QPoint(frame->extents.left(), frame->extents.top());
    placementChecksInPlace_ = frameOrigin == middle ? placementChecksInPlace_ + 1 : 0;
    if (placementChecksInPlace_ >= kChecksSeenInPlace)
        placement_ = Placement::Placed;
    else if (frameOrigin != middle)
        windowHandle()->setFramePosition(middle);
}

} // namespace fractal
