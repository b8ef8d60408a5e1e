#pragma once

#include "colour/palette.h"
#include "ui/colour_choice.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace fractal {

// The window's colours, beside it and not in its way (Ctrl+K): the colouring, the palette, a
// built-in one or a file, and its cycle, as fractal-render's colour options name them. Each
// change reaches `changed` at once, through the error box's dispatch. What it holds lasts as
// long as the run.
class ColourPanel : public QDialog {
  public:
    explicit ColourPanel(QWidget* parent);

    QComboBox* colouringChoice;
    QComboBox* paletteChoice;
    QPushButton* openPaletteButton;
    QDoubleSpinBox* densityBox;
    QDoubleSpinBox* offsetBox;
    QPushButton* closeButton;

    const ColourChoice& choice() const { return choice_; }
    // Reads the palette file (platform/palette_file.h) and chooses it; one opened again is read
    // again. A file that cannot be read changes nothing.
    void openPalette(const QString& fileName);
    // Asks for the palette file to open; empty when cancelled. Tests replace it.
    std::function<QString()> choosePaletteFile;
    std::function<void()> changed;

  private:
    void createControls();
    void connectControls();
    void takePalette(int index);
    void showCycle();
    void notify();

    ColourChoice choice_;
    std::vector<std::pair<std::string, Palette>> files_; // the files opened, by path
};

// How a picture in these colours ends its description, for a screen reader: nothing for the
// window's own colours.
QString colourDescription(const ColourChoice& colours);

} // namespace fractal
