// The colour panel's side of the window: a new choice colours the picture on screen again.
#include "ui/main_window.h"

#include "controls/picture.h"
#include "ui/colour_panel.h"
#include "ui/colour_pass.h"

#include <QFile>
#include <QFileInfo>

namespace fractal {

// How the picture is coloured, for a screen reader, after what it shows; nothing for the
// window's own colours.
QString colourDescription(const ColourChoice& colours) {
    if (colours.isDefault())
        return {};
    const QString palette =
        colours.paletteName.empty()
            ? QString::fromUtf8(kDefaultPalette.data(),
                                static_cast<qsizetype>(kDefaultPalette.size()))
            : QFileInfo(QFile::decodeName(colours.paletteName.c_str())).fileName();
    return (colours.smooth ? QStringLiteral(", coloured smoothly by the %1 palette")
                           : QStringLiteral(", coloured by the %1 palette"))
        .arg(palette);
}

void MainWindow::showColourPanel() {
    colourPanel->show();
    colourPanel->raise();
    colourPanel->activateWindow();
}

// Before any picture, the choice waits for the first render.
void MainWindow::coloursChanged() {
    if (running_) {
        coloursWaiting_ = true;
        return;
    }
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
    describePicture(shownDescription_ + colourDescription(colours));
    return true;
}

} // namespace fractal
