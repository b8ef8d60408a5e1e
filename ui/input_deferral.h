#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QWidget;

namespace fractal {

// While a render runs, the window's input waits, as it did when the render held the thread:
// each input event is kept and posted back in order when the render ends, to be handled next.
// Esc stops the render instead, and presses on the exit control go through, so that it can
// end the program at once. Paints, timers and the window's close are not input: they go on.
class InputDeferral : public QObject {
  public:
    InputDeferral(QWidget* exitControl, std::function<void()> stopRender);
    ~InputDeferral() override; // posts back what waited

    // What waited is dropped: the window is closing.
    void drop() { waiting_.clear(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool meantForExit(QObject* watched, QEvent* event) const;

    QPointer<QWidget> exitControl_;
    std::function<void()> stopRender_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> waiting_;
};

} // namespace fractal
