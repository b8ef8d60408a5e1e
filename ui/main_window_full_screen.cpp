// Full screen: the picture alone at the screen's size. The view stays the window's, the middle
// 500 x 400 pixels of the larger picture at the same spacing (widened in engine/view.h), so the
// history, the gestures and the way back need nothing else.
#include "ui/main_window.h"

#include "controls/error_box.h"
#include "controls/image_control.h"
#include "ui/window_keys.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace fractal {

namespace {

// The note goes with the picture, over its top, where the user is looking.
void placeNote(QLabel* note, QWidget* over, QPoint at, int width) {
    note->hide();
    note->setParent(over);
    note->move(at);
    note->setFixedWidth(width);
    note->raise();
}

} // namespace

void MainWindow::toggleFullScreen() {
    settleTimer->stop();
    previewBase_ = QImage();
    drag.dragging = false;
    if (fullScreen_) {
        ImageControl* leaving = fullScreen_;
        fullScreen_ = nullptr;
        unbindGestures(leaving);
        placeNote(noticeText, this, picture->geometry().topLeft(), kWidth);
        leaving->hide();
        leaving->deleteLater(); // its own key may have brought us here
        activateWindow();
    } else {
        fullScreen_ = new ImageControl(nullptr, screen()->geometry().size());
        fullScreen_->setWindowTitle(QStringLiteral("Fractal"));
        fullScreen_->setAccessibleName(QStringLiteral("Picture"));
        fullScreen_->setFocusPolicy(Qt::StrongFocus);
        fullScreen_->setCursor(Qt::CrossCursor);
        fullScreen_->setFont(font()); // the note's
        fullScreen_->installEventFilter(this);
        bindGestures(fullScreen_);
        // The window's own keys that still mean something with the picture alone.
        const auto bindKeys = [this](QKeySequence keys, void (MainWindow::*handler)()) {
            auto* shortcut = new QShortcut(keys, fullScreen_);
            connect(shortcut, &QShortcut::activated, this,
                    [this, handler] { dispatch([this, handler] { (this->*handler)(); }); });
        };
        bindKeys(windowKeys::kBack, &MainWindow::goBack);
        bindKeys(windowKeys::kForward, &MainWindow::goForward);
        bindKeys(windowKeys::kCopyAsCommand, &MainWindow::copyAsCommand);
        placeNote(noticeText, fullScreen_, QPoint(0, 0), fullScreen_->image().width());
        fullScreen_->setGeometry(screen()->geometry());
        fullScreen_->showFullScreen();
        fullScreen_->activateWindow();
        fullScreen_->setFocus();
    }
    render();
}

// Closed by the window manager (Alt+F4), full screen ends as F11 ends it.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != fullScreen_ || event->type() != QEvent::Close)
        return QWidget::eventFilter(watched, event);
    event->ignore();
    QTimer::singleShot(0, this, [this] {
        if (fullScreen_)
            dispatch([this] { toggleFullScreen(); });
    });
    return true;
}

// A drag's rectangle over the full-screen picture, in halves of the window's pixels.
PixelFraction MainWindow::fullScreenRect(const PixelRect& rect) const {
    const PictureSize size = shownSize();
    const long left = size.width - kWidth, top = size.height - kHeight;
    return {2L * rect.x0 - left, 2L * rect.y0 - top, 2L * rect.x1 - left, 2L * rect.y1 - top, 2};
}

} // namespace fractal
