/*
 * Paints the whole box in a fixed order: the frame, a window-coloured patch over its top edge,
 * then the caption on the patch, so that no line crosses the text.
 */
#include "controls/group_box.h"

#include <QPainter>

namespace fractal {

namespace {

constexpr int kCaptionLeft = 8;
constexpr int kCaptionPadding = 2;

} // namespace

void GroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // A 16-pixel caption height puts the top edge at y = 8. drawRect reaches one pixel beyond the
    // rectangle's width and height, hence the -1s.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    // Etched: a dark outline with a light one a pixel to the lower right.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding,
                        metrics.height());
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
}

} // namespace fractal
