/*
 * Repaints synchronously when the position or note changes, and skips the cost when the call would
 * show the same thing.
 */
#include "controls/progress_bar.h"

namespace fractal {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ProgressBar::setPosition(int position) {
    if (position == value())
        return;
    setValue(position);
    repaint();
}

void ProgressBar::setNote(const QString& text) {
    // An empty note counts as unchanged only once the text is both cleared and hidden.
    if (text == format() && isTextVisible() == !text.isEmpty())
        return;
    setFormat(text);
    setTextVisible(!text.isEmpty());
    repaint();
}

} // namespace fractal
