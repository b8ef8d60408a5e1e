// The colour panel's side of the window: a new choice colours the picture on screen again.
#include "ui/main_window.h"

#include "controls/picture.h"
#include "ui/colour_panel.h"
#include "ui/colour_pass.h"

#include <QComboBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace fractal {

// Beside the window, right or left, where the screen has room for it; else at the screen's right
// edge, over the window's controls column rather than its picture. Only the first time: after
// that it stays where the user put it.
void MainWindow::placeColourPanel() {
    constexpr int kGap = 8;
    const QRect area = screen()->availableGeometry();
    const QRect window = frameGeometry();
    const QRect inner = geometry();
    const QSize size = colourPanel->sizeHint() + (window.size() - inner.size());
    int x = window.right() + 1 + kGap;
    if (x + size.width() > area.right() + 1) {
        if (window.left() - kGap - size.width() >= area.left())
            x = window.left() - kGap - size.width();
        else
            x = std::max(area.left(), area.right() + 1 - size.width());
    }
    const int y = std::clamp(window.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - size.height()));
    colourPanel->move(x, y);
}

// The first time, the colouring has the keyboard before the panel is even active, so that no key
// typed meanwhile is lost; after that the panel keeps its own.
void MainWindow::showColourPanel() {
    if (!std::exchange(colourPanelPlaced_, true)) {
        placeColourPanel();
        colourPanel->colouringChoice->setFocus();
    }
    colourPanel->show();
    colourPanel->raise();
    colourPanel->activateWindow();
}

// Before any picture the choice waits for the first render, and a gesture's preview for the
// render it is about to have.
void MainWindow::coloursChanged() {
    if (running_) {
        coloursWaiting_ = true;
        return;
    }
    if (!previewBase_.isNull() || settleTimer->isActive())
        return;
    if (!recolour() && lastCommand_)
        render();
}

// The kept counts in the chosen colours, without a pass: false where there are none to colour,
// or no fractions for smooth colouring. The picture changes only once every pixel is drawn.
bool MainWindow::recolour() {
    const ColourChoice colours = colourPanel->choice();
    const Colouring colouring = colours.colouring();
    const PictureSize size = shownSize();
    if (!counts_ || counts_->size.width != size.width || counts_->size.height != size.height ||
        (colouring.smooth && counts_->fractions.empty()))
        return false;
    QImage coloured = shownPicture()->image().copy();
    colourCounts(*counts_, colouring,
                 [&](int i, int j, TColor colour) { setPixelColor(coloured, i, j, colour); });
    shownPicture()->image() = coloured;
    if (drag.dragging)
        drawBand(); // over the picture in its new colours
    shownPicture()->changed();
    shownColours_ = colours;
    describePicture(shownDescription_ + colourDescription(colours));
    return true;
}

} // namespace fractal
