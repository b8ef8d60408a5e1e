/*
 * Runs the save dialog for pictures as a Qt file dialog, adding a preview strip and leaving the
 * typed name alone. execute() hands the object to the current runner, by default runFileDialog,
 * which sets the dialog up from the stored name and type and writes both back only on
 * confirmation. The runner is one per process, shared by all dialog objects.
 */
#include "controls/save_picture_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <utility>

namespace fractal {

namespace {

// A strip beside the file list showing the selected picture and its size.
QWidget* previewStrip(QFileDialog& dialog) {
    auto* strip = new QWidget(&dialog);
    auto* size = new QLabel(strip);
    auto* preview = new QLabel(strip);
    preview->setFixedSize(160, 128);
    preview->setFrameStyle(QFrame::Box | QFrame::Sunken);
    preview->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(strip);
    layout->addWidget(size);
    layout->addWidget(preview);
    layout->addStretch();
    // A path that does not load as an image, such as a folder, gives a null QImage, which clears
    // both labels.
    QObject::connect(&dialog, &QFileDialog::currentChanged, strip, [=](const QString& path) {
        const QImage image(path);
        size->setText(image.isNull()
                          ? QString()
                          : QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
        // The picture is fitted inside the label with its proportions kept: 1600 x 900 becomes 160
        // x 90.
        preview->setPixmap(
            image.isNull() ? QPixmap()
                           : QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation)));
    });
    return strip;
}

// With no default extension the name is used as typed: choosing a file type only filters the
// list, where Qt's own dialog would rewrite the name's extension.
void keepTypedNameOnTypeChange(QFileDialog& dialog) {
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!types || !name)
        return;
    // Qt's own handler was connected first, so if left in place it would rewrite the name before
    // the lambda below reads it. The slot is private to Qt, hence the connection by string.
    QObject::disconnect(types, SIGNAL(activated(int)), &dialog, SLOT(_q_useNameFilter(int)));
    QObject::connect(types, &QComboBox::activated, &dialog, [&dialog, types, name](int index) {
        // Read before selectNameFilter, which may itself change the extension, and put back after
        // it.
        const QString typed = name->text();
        dialog.selectNameFilter(types->itemText(index));
        name->setText(typed);
    });
}

// Qt's dialog keeps its history and last folder in the user's settings, where the next run
// would find them. The program keeps nothing between runs: they go to a folder of this run's.
void keepSettingsForThisRun() {
    // Being static, the folder lasts until the program exits and is then removed.
    static const QTemporaryDir folder;
    static const bool redirected =
        (QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path()), true);
    (void)redirected;
}

bool runFileDialog(SavePictureDialog& state, QWidget* parent) {
    // Must precede the dialog's construction, which already reads the settings.
    keepSettingsForThisRun();
    QFileDialog dialog(parent);
    // Only Qt's own dialog has the child widgets and the grid layout that the code below changes.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(SavePictureDialog::types());
    dialog.selectNameFilter(SavePictureDialog::types().value(state.filterIndex - 1));
    if (!state.fileName.isEmpty())
        dialog.selectFile(state.fileName);
    keepTypedNameOnTypeChange(dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(previewStrip(dialog), 0, grid->columnCount(), grid->rowCount(), 1);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    state.fileName = dialog.selectedFiles().constFirst();
    // A filter that is not in the list gives -1 + 1 = 0; "Icons (*.ico)", at index 2, gives 3.
    state.filterIndex = SavePictureDialog::types().indexOf(dialog.selectedNameFilter()) + 1;
    return true;
}

SavePictureDialog::Runner& runner() {
    static SavePictureDialog::Runner current = runFileDialog;
    return current;
}

} // namespace

SavePictureDialog::SavePictureDialog(QWidget* parent) : QObject(parent), parent_(parent) {}

bool SavePictureDialog::execute() {
    return runner()(*this, parent_);
}

const QStringList& SavePictureDialog::filters() {
    static const QStringList list = {
        QStringLiteral("All (*.bmp *.ico *.emf *.wmf)"), QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("Icons (*.ico)"), QStringLiteral("Enhanced Metafiles (*.emf)"),
        QStringLiteral("Metafiles (*.wmf)")};
    return list;
}

// PNG comes last, as number 6, so an index into filters() means the same type here.
const QStringList& SavePictureDialog::types() {
    static const QStringList list = filters() + QStringList{QStringLiteral("PNG (*.png)")};
    return list;
}

// Returns the runner that was in force, so that the caller can restore it.
SavePictureDialog::Runner SavePictureDialog::setRunner(Runner replacement) {
    return std::exchange(runner(), std::move(replacement));
}

} // namespace fractal
