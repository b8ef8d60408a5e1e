/*
 * Builds the colour dialog and keeps one ColourChoice in step with its controls. An edit arrives
 * as a Qt signal, runs inside dispatch, updates choice_ and ends in notify. A palette picked in
 * the combo box and one opened from a file both go through takePalette, which also resets the
 * cycle to the palette's own. showCycle and openPalette set the controls with signals blocked, so
 * that what the code writes does not come round again as an edit.
 */
#include "ui/colour_panel.h"

#include "controls/error_box.h"
#include "platform/palette_file.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace fractal {

namespace {

// A number of the cycle as the command line would write it, with no trailing zeros.
class CycleBox : public QDoubleSpinBox {
  public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // The base class would pad to the four decimals set below: a density of 64 reads "64" here,
    // not "64.0000".
    QString textFromValue(double value) const override {
        return locale().toString(value, 'g', QLocale::FloatingPointShortest);
    }
};

// A cycle as fractal-render takes it: a density above 0, any finite offset.
QDoubleSpinBox* cycleBox(QWidget* parent, double minimum, double maximum) {
    auto* box = new CycleBox(parent);
    // Set before the range, because setRange rounds its limits to the decimals in force: at Qt's
    // default of two, a minimum of 0.0001 would become 0 and let a zero density in.
    box->setDecimals(4);
    box->setRange(minimum, maximum);
    // With tracking on, typing 128 would report 1, 12 and 128, and each would reach `changed`.
    box->setKeyboardTracking(false); // a value typed counts once it is complete
    box->setAccelerated(true);
    return box;
}

QPushButton* panelButton(QWidget* parent, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false); // Enter in a box takes its value, and leaves the panel open
    return button;
}

} // namespace

ColourPanel::ColourPanel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Colours"));
    setWindowFlag(Qt::Tool);
    setModal(false);
    createControls();
    // Connected only after the controls are filled: the first item added to an empty combo box
    // moves its index from -1 to 0, and a handler run by that signal would use boxes not yet made.
    connectControls();
    choosePaletteFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open Palette"), QString(),
                                            QStringLiteral("Palettes (*.txt *.pal);;All (*)"));
    };
    // Replaces the boxes' own starting values with those of choice_, and disables both while the
    // default rule is in use.
    showCycle();
}

void ColourPanel::createControls() {
    colouringChoice = new QComboBox(this);
    colouringChoice->addItem(QStringLiteral("Default rule"));
    colouringChoice->addItem(QStringLiteral("Smooth"));
    paletteChoice = new QComboBox(this);
    // Each item's data is the name takePalette looks up; the empty one here stands for no palette.
    paletteChoice->addItem(QStringLiteral("None"), QString());
    for (const std::string_view name : builtInPaletteNames()) {
        const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        paletteChoice->addItem(text, text);
    }
    openPaletteButton = panelButton(this, QStringLiteral("&Open Palette File..."));
    densityBox = cycleBox(this, 0.0001, 1e9);
    offsetBox = cycleBox(this, -1e9, 1e9);
    closeButton = panelButton(this, QStringLiteral("Close"));

    const std::pair<QWidget*, const char*> named[] = {{colouringChoice, "colouringChoice"},
                                                      {paletteChoice, "paletteChoice"},
                                                      {openPaletteButton, "openPaletteButton"},
                                                      {densityBox, "densityBox"},
                                                      {offsetBox, "offsetBox"},
                                                      {closeButton, "closeButton"}};
    for (const auto& [widget, role] : named)
        widget->setObjectName(QString::fromLatin1(role));
    colouringChoice->setAccessibleName(QStringLiteral("Colouring"));
    paletteChoice->setAccessibleName(QStringLiteral("Palette"));
    openPaletteButton->setAccessibleName(QStringLiteral("Open palette file"));
    densityBox->setAccessibleName(QStringLiteral("Density"));
    densityBox->setAccessibleDescription(QStringLiteral("Counts per cycle through the palette"));
    offsetBox->setAccessibleName(QStringLiteral("Offset"));
    offsetBox->setAccessibleDescription(QStringLiteral("Counts added before the cycle is taken"));
    closeButton->setAccessibleName(QStringLiteral("Close"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Colouring:"), colouringChoice);
    form->addRow(QStringLiteral("&Palette:"), paletteChoice);
    form->addRow(QString(), openPaletteButton);
    form->addRow(QStringLiteral("&Density:"), densityBox);
    form->addRow(QStringLiteral("O&ffset:"), offsetBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Hiding keeps the dialog and its members, so the choice and the files opened are there when
    // it is shown again.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);
}

void ColourPanel::connectControls() {
    connect(colouringChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        dispatch([this, index] {
            // Follows the order the items were added in: 0 is the default rule, 1 is smooth.
            choice_.smooth = index == 1;
            // Smooth colouring uses a cycle even with no palette named, so the boxes may have to
            // be enabled or disabled here.
            showCycle();
            notify();
        });
    });
    connect(paletteChoice, &QComboBox::currentIndexChanged, this,
            [this](int index) { dispatch([this, index] { takePalette(index); }); });
    connect(openPaletteButton, &QPushButton::clicked, this, [this] {
        dispatch([this] {
            // The dialog and the reading both run inside dispatch, so an error thrown by
            // openPalette is handled there and not in Qt's event loop.
            const QString file = choosePaletteFile();
            if (!file.isEmpty())
                openPalette(file);
        });
    });
    connect(densityBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        dispatch([this, value] {
            choice_.density = value;
            notify();
        });
    });
    connect(offsetBox, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        dispatch([this, value] {
            choice_.offset = value;
            notify();
        });
    });
}

void ColourPanel::openPalette(const QString& fileName) {
    // The path whole, so that no file is taken for a built-in palette of its name.
    const std::string path =
        QFile::encodeName(QFileInfo(fileName).absoluteFilePath()).toStdString();
    // Read before files_ or the combo box is touched, so an exception leaves the list and the
    // choice as they were.
    Palette read = readPalette(path);
    const auto known = std::find_if(files_.begin(), files_.end(),
                                    [&](const auto& file) { return file.first == path; });
    const QString key = QString::fromStdString(path);
    if (known != files_.end()) {
        // The path already has its item: only the stored palette is replaced, and the list gains
        // no duplicate.
        known->second = std::move(read);
    } else {
        files_.emplace_back(path, std::move(read));
        paletteChoice->addItem(QFileInfo(fileName).fileName(), key);
        // The item shows the bare file name, so two files called fire.txt in different folders
        // look alike; the tooltip tells them apart.
        paletteChoice->setItemData(paletteChoice->count() - 1, key, Qt::ToolTipRole);
    }
    const int index = paletteChoice->findData(key);
    // takePalette is called directly because a file opened again may already be the current item,
    // and setting the same index emits nothing. The blocker stops it from running twice when the
    // index does change.
    const QSignalBlocker quiet(paletteChoice);
    paletteChoice->setCurrentIndex(index);
    takePalette(index);
}

// Resolves the item's data to a palette: first among the opened files by path, then among the
// built-in ones, with the empty name giving the default palette. The stored palette is copied, so
// the file can be chosen again later without being read.
void ColourPanel::takePalette(int index) {
    const std::string name = paletteChoice->itemData(index).toString().toStdString();
    const auto file = std::find_if(files_.begin(), files_.end(),
                                   [&](const auto& known) { return known.first == name; });
    if (file != files_.end())
        choice_.choosePalette(name, file->second);
    else
        choice_.choosePalette(name, *builtInPalette(name.empty() ? kDefaultPalette : name));
    // choosePalette has just replaced density and offset, so the boxes must follow before the
    // listener is told.
    showCycle();
    notify();
}

// The cycle as the choice has it; it means something only where a palette colours.
void ColourPanel::showCycle() {
    // Unblocked, setValue would send the value back through the handlers, causing extra
    // notifications and storing it as the box rounds it: a density of 0.33333 would become 0.3333
    // in choice_.
    const QSignalBlocker quietDensity(densityBox);
    const QSignalBlocker quietOffset(offsetBox);
    densityBox->setValue(choice_.density);
    offsetBox->setValue(choice_.offset);
    densityBox->setEnabled(!choice_.isDefault());
    offsetBox->setEnabled(!choice_.isDefault());
}

// Gives a phrase to append, hence the leading comma: a palette from /maps/fire.txt without smooth
// colouring yields ", coloured by the fire.txt palette".
QString colourDescription(const ColourChoice& colours) {
    if (colours.isDefault())
        return {};
    // An empty name past the check above means smooth colouring with no palette chosen, which uses
    // the default one.
    const QString palette =
        colours.paletteName.empty()
            ? QString::fromUtf8(kDefaultPalette.data(),
                                static_cast<qsizetype>(kDefaultPalette.size()))
            : QFileInfo(QFile::decodeName(colours.paletteName.c_str())).fileName();
    return (colours.smooth ? QStringLiteral(", coloured smoothly by the %1 palette")
                           : QStringLiteral(", coloured by the %1 palette"))
        .arg(palette);
}

void ColourPanel::notify() {
    // `changed` is empty until an owner sets it, and calling an empty std::function throws.
    if (changed)
        changed();
}

} // namespace fractal
