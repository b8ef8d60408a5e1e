#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace fractal {

// The picture control: it owns the picture, paints it, and reports the mouse in picture
// coordinates. A left press holds the mouse until the left release, so its moves and release
// come from anywhere; other buttons hold nothing, so only what happens over the picture
// arrives, whatever was pressed. Moves arrive with no button held too. A left hold lost to a
// dialog or a disabled window ends in a release at (-1, -1); the real left release follows when
// it happens over the picture. A left press on another control keeps its release there.
class ImageControl : public QWidget {
  public:
    using MouseHandler = std::function<void(int x, int y)>;

    ImageControl(QWidget* parent, QSize size);

    QImage& image() { return picture_; }
    // Drawing into image() reaches the screen after this, when events are next processed.
    void changed() { update(); }

    MouseHandler onMouseDown;
    MouseHandler onMouseMove;
    MouseHandler onMouseUp;
    // The mouse's back and forward side buttons, which neither drag nor zoom.
    std::function<void()> onBackButton;
    std::function<void()> onForwardButton;
    // Beyond the design: a left drag with Ctrl, or with Space held while the picture has the
    // keyboard, moves the picture instead; it holds the mouse as a left press does, and a lost
    // hold ends where it began. Whole wheel notches over the picture, up positive, and the keys
    // it is given while it has the keyboard: true when taken.
    MouseHandler onPanStart;
    MouseHandler onPanMove;
    MouseHandler onPanEnd;
    std::function<void(int x, int y, int notches)> onWheel;
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> onKey;
    std::function<void(bool focused)> onFocusChanged;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool holding() const { return mouseGrabber() == this; }
    void cancelHold();
    void takeRelease(const QWidget* receiver, const QMouseEvent& event);
    void deliver(const MouseHandler& handler, QPoint position);

    QImage picture_;
    bool leftPressedHere_ = false; // until its release reaches the picture
    quint64 lastTakenRelease_ = 0; // a release passed up to parents arrives once for each
    bool panning_ = false;
    QPoint panStart_;
    bool spaceHeld_ = false;
    int wheelRest_ = 0; // eighths of a degree short of a whole notch
};

} // namespace fractal
