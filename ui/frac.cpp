#include "ui/frac.h"

#include "controls/error_box.h"
#include "controls/image_control.h"
#include "controls/picture.h"
#include "controls/progress_bar.h"
#include "controls/rectangle.h"
#include "controls/save_picture_dialog.h"
#include "controls/spin_edit.h"
#include "engine/render.h"
#include "platform/bmp_file.h"
#include "platform/number_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>

#include <utility>

using namespace fractal;

TForm1* Form1 = nullptr;

namespace {

// The fractal-render command that writes this picture: every number the shortest that reads
// back as the same double, so the file is byte for byte the one Save Pic writes.
std::string renderCommand(const RenderInputs& in, const View& view) {
    return "fractal-render --type " + std::string(in.type == kMandelbrot ? "mandelbrot" : "julia") +
           " --maxiter " + std::to_string(in.maxIter) + " --jx " + shortestText(in.jx) + " --jy " +
           shortestText(in.jy) + " --view " + viewText(view) + " -o fractal.bmp";
}

} // namespace

TForm1::TForm1() {
    createComponents();
    const auto bind = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { dispatch([this, handler] { (this->*handler)(); }); });
    };
    bind(Button1, &TForm1::RenderClick);
    bind(Button2, &TForm1::savePicClick);
    bind(Button3, &TForm1::exitclick);
    const auto bindMouse = [this](ImageControl::MouseHandler& slot,
                                  void (TForm1::*handler)(int, int)) {
        slot = [this, handler](int x, int y) { dispatch([=, this] { (this->*handler)(x, y); }); };
    };
    bindMouse(img->onMouseDown, &TForm1::mousedown);
    bindMouse(img->onMouseMove, &TForm1::mousemove);
    bindMouse(img->onMouseUp, &TForm1::mouseup2);
    const auto bindKeys = [this](QKeySequence keys, void (TForm1::*handler)()) {
        // The window's own: no focused control takes these keys first.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, handler] { dispatch([this, handler] { (this->*handler)(); }); });
    };
    bindKeys(QKeySequence(Qt::ALT | Qt::Key_Left), &TForm1::goBack);
    bindKeys(QKeySequence(Qt::ALT | Qt::Key_Right), &TForm1::goForward);
    bindKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &TForm1::copyAsCommand);
    img->onBackButton = [this] { dispatch([this] { goBack(); }); };
    img->onForwardButton = [this] { dispatch([this] { goForward(); }); };
    dispatch([this] { start(); });
}

TForm1::~TForm1() = default;

void TForm1::start() {
    view = View{};
    drawRectangle(img->picture(), QPoint(0, 0), QPoint(kWidth, kHeight), PenMode::Copy);
    img->changed();
    QCoreApplication::processEvents();
}

// What the picture shows, for a screen reader.
QString TForm1::pictureDescription(const RenderInputs& in) const {
    const QString maxIter = QStringLiteral(", MaxIter %1").arg(in.maxIter);
    if (in.type == kMandelbrot)
        return QStringLiteral("Mandelbrot set") + maxIter;
    return QStringLiteral("Julia set of the origin %1, %2").arg(Edit1->text(), Edit2->text()) +
           maxIter;
}

int TForm1::fractalType() const {
    return RadioGroup1Items->checkedId();
}

void TForm1::main() {
    {
        // Back to idle however the render ends, so an error leaves no busy window behind.
        const auto idle = qScopeGuard([this] {
            img->changed();
            setWindowTitle(QStringLiteral("Fractal"));
            unsetCursor();
        });
        setCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();

        // Read in this order: the first text that fails is the one reported.
        const int maxIter = SpinEdit1->value();
        const double jx = strToFloat(Edit1->text().toStdU16String(), decimalSeparator());
        const double jy = strToFloat(Edit2->text().toStdU16String(), decimalSeparator());
        const RenderInputs in = renderInputs(fractalType(), maxIter, jx, jy);
        applyPreset(view, in.type);
        history_.rendered(view);
        lastCommand_.reset();
        setWindowTitle(QStringLiteral("Fractal --- processing"));

        // No events are processed during the pass: the picture reaches the screen afterwards,
        // the progress bar paints itself as it goes.
        QImage& picture = img->picture();
        renderView(
            view, in, [this](int position) { PBar1->setPosition(position); },
            [&picture](int i, int j, TColor color) { setPixelColor(picture, i, j, color); });
        img->setAccessibleDescription(pictureDescription(in));
        lastCommand_ = renderCommand(in, view);
    }
    QCoreApplication::processEvents();
}

void TForm1::goBack() {
    showFromHistory(history_.back());
}

void TForm1::goForward() {
    showFromHistory(history_.forward());
}

// A view from the history, rendered with the controls as they are now.
void TForm1::showFromHistory(const std::optional<View>& next) {
    if (!next)
        return;
    view = *next;
    view.zoomed = true; // kept, whatever the type
    main();
}

// Nothing is copied before a render has drawn a picture.
void TForm1::copyAsCommand() {
    if (lastCommand_)
        QGuiApplication::clipboard()->setText(QString::fromStdString(*lastCommand_));
}

void TForm1::RenderClick() {
    view.zoomed = false;
    main();
}

void TForm1::exitclick() {
    close();
}

void TForm1::mousedown(int x, int y) {
    drag.dragging = true;
    drag.x0 = drag.lastx = x;
    drag.y0 = drag.lasty = y;
}

void TForm1::mousemove(int x, int y) {
    if (!drag.dragging)
        return;
    // Inverting twice restores the picture: the first rectangle takes the old band away.
    QImage& picture = img->picture();
    drawRectangle(picture, {drag.x0, drag.y0}, {drag.lastx, drag.lasty}, PenMode::NotXor);
    drawRectangle(picture, {drag.x0, drag.y0}, {x, y}, PenMode::NotXor);
    drag.lastx = x;
    drag.lasty = y;
    img->changed();
}

void TForm1::mouseup2(int x, int y) {
    drag.dragging = false;
    // The drag keeps its corners ordered: a later release without a press starts from x0, y0.
    const PixelRect rect = ordered({drag.x0, drag.y0, x, y});
    drag.x0 = rect.x0;
    drag.y0 = rect.y0;
    drag.x1 = rect.x1;
    drag.y1 = rect.y1;
    zoomTo(view, rect.x0, rect.y0, rect.x1, rect.y1);
    main();
}

void TForm1::savePicClick() {
    if (SavePicD1->execute())
        saveBmp(img->picture(), QFile::encodeName(SavePicD1->fileName).toStdString());
}

// The whole window, frame included, in the middle of the desktop.
void TForm1::centre() {
    const QRect desktop = screen()->geometry();
    const QSize own = frameGeometry().size();
    move(desktop.x() + std::max(0, (desktop.width() - own.width()) / 2),
         desktop.y() + std::max(0, (desktop.height() - own.height()) / 2));
}

void TForm1::showEvent(QShowEvent* event) {
    if (placement_ == Placement::NotShown) {
        placement_ = Placement::CentredWithoutFrame;
        centre();
    }
    QWidget::showEvent(event);
}

// A window manager tells the frame's size only once it has framed the window, a moment after
// it is shown: the first event that finds the frame known centres the framed window. Without a
// window manager there is no frame, and the first centring stands.
bool TForm1::event(QEvent* event) {
    if (placement_ == Placement::CentredWithoutFrame && frameGeometry().size() != size()) {
        placement_ = Placement::Centred;
        centre();
    }
    return QWidget::event(event);
}
