// The colour panel's side of the window: a new choice colours the picture on screen again.
#include "ui/main_window.h"

#include "controls/picture.h"
#include "ui/colour_panel.h"
#include "ui/colour_pass.h"

#include <QComboBox>

namespace fractal {

void MainWindow::showColourPanel() {
    colourPanel->show();
    colourPanel->raise();
    colourPanel->activateWindow();
}

// Before any picture, the choice waits for the first render.
void MainWindow::coloursChanged() {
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
    drawColours(*counts_, colouring,
                [&](int i, int j, TColor colour) { setPixelColor(coloured, i, j, colour); });
    shownPicture()->image() = coloured;
    shownPicture()->changed();
    shownColours_ = colours;
    return true;
}

} // namespace fractal
