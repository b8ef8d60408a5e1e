#pragma once

#include <QProgressBar>

namespace fractal {

// A progress bar that shows every new position at once. A render keeps the event loop
// waiting, and QProgressBar by itself repaints at once only for steps wider than a chunk.
class ProgressBar : public QProgressBar {
  public:
    explicit ProgressBar(QWidget* parent);
    void setPosition(int position);
    // A text over the bar, as a long render tells the time it still needs; empty hides it.
    void setNote(const QString& text);
};

} // namespace fractal
