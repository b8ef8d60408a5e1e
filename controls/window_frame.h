#pragma once

#include <QMargins>
#include <QPoint>

#include <optional>

class QWidget;

namespace fractal {

// Where the X server has a top-level window and the frame its window manager put round it,
// asked of the server itself: Qt learns both a moment late, and keeps a move it asked for even
// when the window manager dropped it.
struct WindowFrame {
    QPoint clientOrigin; // on the screen
    QMargins extents;    // the frame round the client area
};

// None off X11, or while the window manager has not framed the window.
std::optional<WindowFrame> windowFrame(const QWidget* window);

} // namespace fractal
