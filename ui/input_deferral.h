#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QEvent;
class QWidget;

namespace fractal {

// While a render runs, the window's input waits, as it did when the render held the thread:
// each input event is kept, and once no render runs they are handed over one at a time, in
// order, each through the event loop, and input that comes meanwhile goes behind them; one that
// starts a render makes the rest wait for it.
// Esc stops the render instead, and presses on the exit control go through, so that it can
// end the program at once. Paints, timers and the window's close are not input: they go on.
// The wheel over a picture asks for a newer view: it calls giveWay, which stops the render,
// and waits as other input does. Given dragGivesWay, a drag begun with the left button on the
// picture goes on during the render, so that its band is drawn at once; its release calls
// dragGivesWay, which stops the render, and waits. Moves with no button down go on then too.
class InputDeferral : public QObject {
  public:
    InputDeferral(QWidget* exitControl, std::function<void()> stopRender,
                  std::function<bool(QObject* window, QPoint at)> overPicture = {},
                  std::function<void()> giveWay = {}, std::function<void()> dragGivesWay = {});
    ~InputDeferral() override; // hands over what waited, once no render runs

    // What waited is dropped: the window is closing.
    static void drop();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool meantForExit(QObject* watched, QEvent* event) const;
    bool dragGoesOn(QObject* watched, QEvent* event);

    QPointer<QWidget> exitControl_;
    std::function<void()> stopRender_;
    std::function<bool(QObject* window, QPoint at)> overPicture_;
    std::function<void()> giveWay_;
    std::function<void()> dragGivesWay_;
    QPointer<QObject> dragging_; // the window a drag that goes on is in
};

} // namespace fractal
