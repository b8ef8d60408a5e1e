#include "ui/main_window.h"

#include "controls/error_box.h"
#include "controls/image_control.h"
#include "controls/picture.h"
#include "controls/progress_bar.h"
#include "controls/rectangle.h"
#include "controls/save_picture_dialog.h"
#include "controls/spin_edit.h"
#include "deep/deep_render.h"
#include "deep/location.h"
#include "engine/error.h"
#include "engine/render.h"
#include "platform/messages.h"
#include "platform/number_text.h"
#include "platform/output_file.h"
#include "platform/usable_cores.h"
#include "ui/colour_panel.h"
#include "ui/colour_pass.h"
#include "ui/input_deferral.h"
#include "ui/render_command.h"
#include "ui/render_thread.h"
#include "ui/view_conversion.h"
#include "ui/window_keys.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace fractal {

namespace {

// The location a picture of the view carries, as fractal-render gives it; none where no location
// gives the view back (a view of no height, or one at the depth limit).
std::string pictureLocation(const DeepView& view, int maxIter) {
    try {
        return locationText(viewLocation(view, maxIter));
    } catch (const Error&) {
        return {};
    }
}

// A default-mode view's, each bound the decimal its shortest text reads as.
std::string pictureLocation(const View& view, int maxIter) {
    try {
        const std::optional<DeepView> exact = parseDeepView(viewText(view));
        return exact ? pictureLocation(*exact, maxIter) : std::string();
    } catch (const Error&) {
        return {};
    }
}

// Whether two neighbouring columns or rows of the picture fall on one double.
bool pastTheDoubleFloor(const View& view) {
    for (int i = 0; i < kWidth; ++i)
        if (columnX(view, i) == columnX(view, i + 1))
            return true;
    for (int j = 0; j < kHeight; ++j)
        if (rowY(view, j) == rowY(view, j + 1))
            return true;
    return false;
}

// A click collapses the view to its point on purpose: that is no drag past the floor.
bool collapsed(const View& view) {
    return view.xmin == view.xmax || view.ymin == view.ymax;
}

// log10 of a positive decimal's size, at any exponent.
double log10Of(const Decimal& value) {
    long binaryExponent = 0;
    const double mantissa = mpz_get_d_2exp(&binaryExponent, value.mantissa().get_mpz_t());
    return std::log10(std::abs(mantissa)) + static_cast<double>(binaryExponent) * std::log10(2.0) +
           static_cast<double>(value.exponent());
}

// How many times finer than the type's preset a view is, as a power of ten.
std::optional<double> log10Depth(const View& view, int type) {
    View preset;
    applyPreset(preset, type);
    const double width = view.xmax - view.xmin;
    if (!view.zoomed || !(width > 0) || !std::isfinite(width))
        return std::nullopt;
    return std::log10(preset.xmax - preset.xmin) - std::log10(width);
}

std::optional<double> log10Depth(const DeepView& view, int type) {
    DeepView preset;
    applyPreset(preset, type);
    const Decimal width = view.xmax - view.xmin;
    if (!view.zoomed || width.sign() <= 0)
        return std::nullopt;
    return log10Of(preset.xmax - preset.xmin) - log10Of(width);
}

// The Julia origin as typed, read exactly, with the user's decimal separator.
Decimal originDecimal(const QString& typed) {
    QString text = typed.trimmed();
    text.replace(QChar(decimalSeparator()), u'.');
    try {
        return Decimal::parse(text.toStdString());
    } catch (const Error&) {
        throw Error(messages::notAFloat(typed.toStdString()));
    }
}

} // namespace

MainWindow::MainWindow() {
    createControls();
    colourPanel = new ColourPanel(this);
    colourPanel->changed = [this] { coloursChanged(); };
    const auto bind = [this](QPushButton* button, void (MainWindow::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { dispatch([this, handler] { (this->*handler)(); }); });
    };
    bind(renderButton, &MainWindow::renderClicked);
    bind(saveButton, &MainWindow::saveClicked);
    bind(exitButton, &MainWindow::exitClicked);
    bindGestures(picture);
    const auto bindKeys = [this](QKeySequence keys, void (MainWindow::*handler)()) {
        // The window's own: no focused control takes these keys first.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, handler] { dispatch([this, handler] { (this->*handler)(); }); });
    };
    bindKeys(windowKeys::kBack, &MainWindow::goBack);
    bindKeys(windowKeys::kForward, &MainWindow::goForward);
    bindKeys(windowKeys::kCopyAsCommand, &MainWindow::copyAsCommand);
    bindKeys(windowKeys::kSaveLocation, &MainWindow::saveLocation);
    bindKeys(windowKeys::kFullScreen, &MainWindow::toggleFullScreen);
    bindKeys(windowKeys::kColours, &MainWindow::showColourPanel);
    setAcceptDrops(true);
    chooseLocationFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save Location"),
                                            QStringLiteral("location.kfr"),
                                            QStringLiteral("Locations (*.kfr);;All (*)"));
    };
    auto* deepKey = new QShortcut(windowKeys::kDeep, this);
    deepKey->setContext(Qt::WindowShortcut);
    connect(deepKey, &QShortcut::activated, deepBox, &QCheckBox::toggle);
    connect(deepBox, &QCheckBox::toggled, this,
            [this](bool on) { dispatch([this, on] { deepToggled(on); }); });
    picture->onFocusChanged = [this](bool) { update(); };
    settleTimer = new QTimer(this);
    settleTimer->setSingleShot(true);
    connect(settleTimer, &QTimer::timeout, this, [this] { dispatch([this] { render(); }); });
    dispatch([this] { clearPicture(); });
}

// The controls outlive the window's own members by a moment: a hold the picture loses as the
// window goes must not reach handlers whose state is already gone.
MainWindow::~MainWindow() {
    windingDown_.reset();
    delete fullScreen_;
    unbindGestures(picture);
    picture->onFocusChanged = nullptr;
}

void MainWindow::clearPicture() {
    view = View{};
    drawRectangle(picture->image(), QPoint(0, 0), QPoint(kWidth, kHeight), PenMode::Copy);
    picture->changed();
    QCoreApplication::processEvents();
}

// What the picture shows, for a screen reader: after a zoom, how far it has gone.
QString MainWindow::pictureDescription(int type, int maxIter,
                                       std::optional<double> log10Depth) const {
    QString description = QStringLiteral(", MaxIter %1").arg(maxIter);
    if (type == kMandelbrot)
        description.prepend(QStringLiteral("Mandelbrot set"));
    else
        description.prepend(QStringLiteral("Julia set of the origin %1, %2")
                                .arg(originXEdit->text(), originYEdit->text()));
    if (log10Depth)
        description += QStringLiteral(", magnified ") +
                       QString::fromStdString(messages::magnification(*log10Depth));
    return description;
}

int MainWindow::fractalType() const {
    return typeButtons->checkedId();
}

void MainWindow::render() {
    // A stopped render goes back to the view before it; any other end makes its view the one
    // to go back to. One that gives way to a newer view from a preview keeps its view, which the
    // preview still shows.
    settleTimer->stop();
    const bool previewed = !previewBase_.isNull();
    bool stopped = false;
    // Colours chosen meanwhile (a screen reader's action is no input that waits) colour the
    // picture once it is done; a stopped render leaves them to the next.
    const auto coloursLater = qScopeGuard([this, &stopped] {
        if (std::exchange(coloursWaiting_, false) && !stopped)
            QTimer::singleShot(0, this, [this] { dispatch([this] { coloursChanged(); }); });
    });
    givingWay_ = false;
    gestureGaveWay_ = false;
    const auto settle = qScopeGuard([&] {
        const bool keepView = stopped && givingWay_ && (previewed || gestureGaveWay_);
        if (!keepView)
            endPreview(stopped);
        givingWay_ = false;
        gestureGaveWay_ = false;
        if (!stopped) {
            settledView_ = view;
            settledHistory_ = history_;
            settledDeepView_ = deepView;
            settledDeepHistory_ = deepHistory_;
        }
    });
    {
        // Back to idle however the render ends, so an error leaves no busy window behind.
        const auto idle = qScopeGuard([this] {
            shownPicture()->changed();
            setWindowTitle(QStringLiteral("Fractal"));
            unsetCursor();
        });
        setCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        noticeText->hide();
        const auto commandBefore = lastCommand_;
        const auto locationBefore = lastLocation_;
        const std::shared_ptr<const EscapeCounts> countsBefore = counts_;
        if (!(deepBox->isChecked() ? renderDeepView() : renderDefaultView())) {
            stopped = true;
            if (!(givingWay_ && (previewed || gestureGaveWay_))) {
                view = settledView_;
                deepView = settledDeepView_;
            }
            history_ = settledHistory_;
            deepHistory_ = settledDeepHistory_;
            lastCommand_ = commandBefore;
            lastLocation_ = locationBefore;
            counts_ = countsBefore;
            return;
        }
    }
    QCoreApplication::processEvents();
}

// False when the render was stopped.
bool MainWindow::renderDefaultView() {
    // Read in this order: the first text that fails is the one reported.
    const int maxIter = readMaxIter();
    const double jx = strToFloat(originXEdit->text().toStdU16String(), decimalSeparator());
    const double jy = strToFloat(originYEdit->text().toStdU16String(), decimalSeparator());
    const RenderInputs in = renderInputs(fractalType(), maxIter, jx, jy);
    applyPreset(view, in.type);
    history_.rendered(view);
    lastCommand_ = nullptr;
    lastLocation_ = nullptr;
    counts_.reset();
    setWindowTitle(QStringLiteral("Fractal --- processing"));

    // In full screen, the window's view is the middle of a larger picture at its spacing.
    RenderOptions options;
    options.size = shownSize();
    options.threads = usableCores();
    View shown = view;
    if (fullScreen_)
        zoomTo(shown, widened(options.size));
    const ColourChoice colours = colourPanel->choice();
    const Colouring colouring = colours.colouring();
    const auto kept = std::make_shared<EscapeCounts>();
    if (!computePicture(
            [shown, in, options, colouring,
             kept](const ProgressSink& progress, const PixelSink& pixel,
                   const RenderThread::BlockSink&, std::stop_token stop) {
                RenderOptions stoppable = options;
                stoppable.stop = stop;
                // The window's own colours come from the pass itself, as they always have.
                if (colouring.usesPalette())
                    *kept = countPicture(shown, in, progress, pixel, stoppable, colouring);
                else
                    renderView(shown, in, progress, pixel, stoppable);
            },
            false))
        return false;
    if (colouring.usesPalette())
        counts_ = kept;
    shownColours_ = colours;
    shownDescription_ = pictureDescription(in.type, in.maxIter, log10Depth(view, in.type));
    describePicture(shownDescription_ + colourDescription(colours));
    lastCommand_ = [in, shown, size = options.size](const std::string& colour) {
        return renderCommand(in, shown, size, colour);
    };
    lastLocation_ = [shown, maxIter = in.maxIter] { return pictureLocation(shown, maxIter); };
    if (view.zoomed && collapsed(view) && !collapseMeant_)
        showNotice(messages::kAxisCollapsed);
    else if (view.zoomed && !collapsed(view) && pastTheDoubleFloor(view))
        showNotice(messages::kPastTheDoubleFloor);
    return true;
}

// As fractal-render --deep draws it; the depth goes on the progress bar.
bool MainWindow::renderDeepView() {
    DeepInputs in;
    in.maxIter = readMaxIter();
    in.jx = originDecimal(originXEdit->text());
    in.jy = originDecimal(originYEdit->text());
    in.type = fractalType();
    applyPreset(deepView, in.type);
    deepHistory_.rendered(deepView);
    lastCommand_ = nullptr;
    lastLocation_ = nullptr;
    counts_.reset();
    setWindowTitle(QStringLiteral("Fractal --- processing"));

    DeepRenderOptions options;
    options.size = shownSize();
    options.threads = usableCores();
    DeepView shown = deepView;
    if (fullScreen_)
        zoomTo(shown, widened(options.size));
    const auto unproven = std::make_shared<std::int64_t>(0);
    const ColourChoice colours = colourPanel->choice();
    const Colouring colouring = colours.colouring();
    const auto kept = std::make_shared<EscapeCounts>();
    // Drawn as it goes: every 8th pixel as a square first, then finer (see PassPlan).
    if (!computePicture(
            [shown, in, options, unproven, colouring,
             kept](const ProgressSink& progress, const PixelSink& pixel,
                   const RenderThread::BlockSink& block, std::stop_token) {
                if (colouring.usesPalette()) {
                    DeepCounts counted =
                        countDeepPicture(shown, in, progress, pixel, block, options, colouring);
                    *unproven = counted.unprovenPixels;
                    *kept = std::move(counted.counts);
                    return;
                }
                DeepRenderOptions drawing = options;
                drawing.preview = [&](int i, int j, int side, std::int64_t count) {
                    block(i, j, side, deepColor(count, in.maxIter));
                };
                *unproven = renderDeep(shown, in, progress, pixel, drawing).unprovenPixels;
            },
            true))
        return false;
    if (colouring.usesPalette())
        counts_ = kept;
    shownColours_ = colours;
    const std::optional<double> depth = log10Depth(deepView, in.type);
    shownDescription_ = pictureDescription(in.type, in.maxIter, depth);
    describePicture(shownDescription_ + colourDescription(colours));
    std::string note = messages::magnification(depth.value_or(0));
    if (*unproven > 0)
        note += ", " + messages::unprovenPixels(*unproven);
    progressBar->setNote(QString::fromStdString(note));
    lastCommand_ = [in, shown, size = options.size](const std::string& colour) {
        return deepRenderCommand(in, shown, size, colour);
    };
    lastLocation_ = [shown, maxIter = in.maxIter] { return pictureLocation(shown, maxIter); };
    return true;
}

// A screen reader hears the note as it appears, as an alert whose name is the text.
void MainWindow::showNotice(const char* text) {
    const QString note = QString::fromUtf8(text);
    noticeText->setText(note);
    noticeText->setAccessibleName(note);
    noticeText->setAccessibleDescription(note);
    noticeText->adjustSize();
    noticeText->show();
    QAccessibleEvent alert(noticeText, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// As the spin edit reads it, but a whole number too large for it is named as such: read as 0,
// it would fail later with a message that does not say which field is wrong.
int MainWindow::readMaxIter() const {
    if (integerPastRange(maxIterEdit->text().toStdU16String()))
        throw Error(messages::maxIterOutOfRange(maxIterEdit->text().toStdString()));
    return maxIterEdit->value();
}

// Deep on takes the view exactly as its doubles are; Deep off rounds it to nearest, and a view
// the doubles cannot resolve is no view to drag from.
void MainWindow::deepToggled(bool on) {
    noticeText->hide();
    if (on) {
        deepView = exactView(view);
        return;
    }
    progressBar->setNote({});
    view = nearestView(deepView);
    if (view.zoomed && pastTheDoubleFloor(view)) {
        view.zoomed = false;
        showNotice(messages::kDeeperThanDoubles);
    }
}

// Runs the pass on its own thread while this one paints and keeps the input waiting. The
// picture takes what the pass drew when it ends, also on an error, which is then thrown here;
// a stopped pass leaves the picture and the progress bar as they were, and returns false at
// once: the pass winds down meanwhile, and the next render waits for it. One that draws as it
// goes shows its picture so far meanwhile; a drag or pan on it goes on over it, and its release
// stops the render, which leaves the picture so far to the gesture.
bool MainWindow::computePicture(const RenderThread::Pass& pass, bool drawsAsItGoes) {
    windingDown_.reset();
    const int positionBefore = progressBar->value();
    const QImage pictureBefore = drawsAsItGoes ? shownPicture()->image() : QImage();
    pacesFromFirstStep_ = drawsAsItGoes;
    firstPosition_ = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    auto thread = std::make_unique<RenderThread>(
        shownPicture()->image(), pass,
        [this, &clock](int position) { showProgress(position, clock.elapsed()); },
        [&] {
            finished = true;
            loop.quit();
        },
        drawsAsItGoes ? RenderThread::PictureChanged(
                            [this](const QImage& picture) { showRendering(picture); })
                      : nullptr);
    running_ = thread.get();
    stopRunning_ = [&] {
        thread->stop();
        loop.quit();
    };
    const auto done = qScopeGuard([this] {
        running_ = nullptr;
        stopRunning_ = nullptr;
        progressBar->setNote({});
    });
    {
        const std::unique_ptr<InputDeferral> waiting = deferInput(drawsAsItGoes);
        if (!finished)
            loop.exec();
        if (closing_)
            waiting->drop();
    }
    if (!finished || thread->stopped()) {
        thread->stop();
        thread->abandon();
        windingDown_ = std::move(thread);
        progressBar->setPosition(positionBefore);
        if (drawsAsItGoes && !gestureGaveWay_) {
            shownPicture()->image() = pictureBefore;
            if (drag.dragging)
                drawBand(); // a drag goes on over the picture it goes back to
            shownPicture()->changed();
        }
        return false;
    }
    shownPicture()->image() = thread->picture();
    if (drawsAsItGoes && drag.dragging)
        drawBand();
    if (thread->error())
        std::rethrow_exception(thread->error());
    return true;
}

// Input waits for the render; with dragsGoOn, a drag or pan on the picture goes on meanwhile.
std::unique_ptr<InputDeferral> MainWindow::deferInput(bool dragsGoOn) {
    return std::make_unique<InputDeferral>(
        exitButton, [this] { stopRender(); },
        [this](QObject* window, QPoint at) {
            QWidget* shown = shownPicture();
            if (window != shown->window()->windowHandle())
                return false;
            QWidget* under = shown->window()->childAt(at);
            return (under ? under : shown->window()) == shown;
        },
        [this] {
            givingWay_ = true;
            stopRender();
        },
        dragsGoOn ? std::function<void()>([this] {
            givingWay_ = true;
            gestureGaveWay_ = true;
            stopRender();
        })
                  : nullptr);
}

// A deep render's picture so far, with the band of a drag meanwhile over it; a pan shows the
// picture it began on, moved.
void MainWindow::showRendering(const QImage& picture) {
    if (panning_)
        return;
    shownPicture()->image() = picture;
    if (drag.dragging)
        drawBand();
    shownPicture()->changed();
}

void MainWindow::drawBand() {
    drawRectangle(shownPicture()->image(), {drag.x0, drag.y0}, {drag.lastx, drag.lasty},
                  PenMode::NotXor);
}

// The position, and once the render has run a while, the time it still needs at its pace: in
// deep mode, the pace since the first position past 0.
void MainWindow::showProgress(int position, qint64 elapsedMilliseconds) {
    progressBar->setPosition(position);
    if (pacesFromFirstStep_ && firstPosition_ == 0 && position > 0) {
        firstPosition_ = position;
        firstStepMilliseconds_ = elapsedMilliseconds;
    }
    constexpr qint64 kNoteAfterMilliseconds = 1000;
    if (elapsedMilliseconds < kNoteAfterMilliseconds || position <= 0)
        return;
    double seconds = elapsedMilliseconds / 1000.0 * (100 - position) / position;
    if (pacesFromFirstStep_) {
        if (position <= firstPosition_)
            return;
        seconds = (elapsedMilliseconds - firstStepMilliseconds_) / 1000.0 * (100 - position) /
                  (position - firstPosition_);
    }
    progressBar->setNote(QString::fromStdString(messages::timeLeft(seconds)));
}

// As fractal-render --deep --location reads it: MaxIter from the file when it names one.
void MainWindow::openLocation(const QString& fileName) {
    const Location location = readLocation(QFile::encodeName(fileName).toStdString());
    if (location.iterations && *location.iterations <= std::numeric_limits<int>::max())
        maxIterEdit->setText(QString::number(*location.iterations));
    deepBox->setChecked(true);
    deepView = locationView(location, PictureSize{});
    deepView.zoomed = true;
    render();
}

void MainWindow::saveLocation() {
    const QString fileName = chooseLocationFile();
    if (fileName.isEmpty())
        return;
    const DeepView shown = deepBox->isChecked() ? deepView : exactView(view);
    const std::string text = locationText(viewLocation(shown, maxIterEdit->value()));
    OutputFile file(QFile::encodeName(fileName).toStdString());
    file.write(text.data(), text.size());
    file.commit();
}

namespace {

// The one local .kfr file a drag brings, if that is what it brings.
QString droppedLocation(const QMimeData* data) {
    if (!data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString file = data->urls().front().toLocalFile();
    return file.endsWith(QStringLiteral(".kfr"), Qt::CaseInsensitive) ? file : QString();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedLocation(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString file = droppedLocation(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    dispatch([this, file] { openLocation(file); });
}

ImageControl* MainWindow::shownPicture() const {
    return fullScreen_ ? fullScreen_.data() : picture;
}

// Both pictures tell a screen reader what they show.
void MainWindow::describePicture(const QString& description) {
    picture->setAccessibleDescription(description);
    if (fullScreen_)
        fullScreen_->setAccessibleDescription(description);
}

PictureSize MainWindow::shownSize() const {
    return {shownPicture()->image().width(), shownPicture()->image().height()};
}

void MainWindow::stopRender() {
    if (stopRunning_)
        stopRunning_();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        closing_ = true;
        running_->stop();
    }
    QWidget::closeEvent(event);
}

void MainWindow::goBack() {
    if (deepBox->isChecked())
        showFromHistory(deepHistory_.back());
    else
        showFromHistory(history_.back());
}

void MainWindow::goForward() {
    if (deepBox->isChecked())
        showFromHistory(deepHistory_.forward());
    else
        showFromHistory(history_.forward());
}

// A view from the history, rendered with the controls as they are now.
void MainWindow::showFromHistory(const std::optional<View>& next) {
    if (!next)
        return;
    view = *next;
    view.zoomed = true; // kept, whatever the type
    render();
}

// Nothing is copied before a render has drawn a picture.
void MainWindow::copyAsCommand() {
    if (lastCommand_)
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(lastCommand_(colourOptions(shownColours_))));
}

void MainWindow::showFromHistory(const std::optional<DeepView>& next) {
    if (!next)
        return;
    deepView = *next;
    deepView.zoomed = true;
    render();
}

void MainWindow::renderClicked() {
    view.zoomed = false;
    deepView.zoomed = false;
    render();
}

void MainWindow::exitClicked() {
    close();
}

void MainWindow::beginDrag(int x, int y) {
    settleTimer->stop(); // the band is drawn on the picture on screen, which no render replaces
    drag.dragging = true;
    drag.x0 = drag.lastx = x;
    drag.y0 = drag.lasty = y;
}

void MainWindow::dragTo(int x, int y) {
    if (!drag.dragging)
        return;
    // Inverting twice restores the picture: the first rectangle takes the old band away.
    QImage& image = shownPicture()->image();
    drawRectangle(image, {drag.x0, drag.y0}, {drag.lastx, drag.lasty}, PenMode::NotXor);
    drawRectangle(image, {drag.x0, drag.y0}, {x, y}, PenMode::NotXor);
    drag.lastx = x;
    drag.lasty = y;
    shownPicture()->changed();
}

void MainWindow::endDrag(int x, int y) {
    drag.dragging = false;
    // The drag keeps its corners ordered: a later release without a press starts from x0, y0.
    const PixelRect rect = ordered({drag.x0, drag.y0, x, y});
    drag.x0 = rect.x0;
    drag.y0 = rect.y0;
    collapseMeant_ = rect.x0 == rect.x1 || rect.y0 == rect.y1;
    if (fullScreen_)
        moveView(fullScreenRect(rect));
    else if (deepBox->isChecked())
        zoomTo(deepView, rect.x0, rect.y0, rect.x1, rect.y1);
    else
        zoomTo(view, rect.x0, rect.y0, rect.x1, rect.y1);
    render();
}

void MainWindow::saveClicked() {
    if (saveDialog->execute())
        savePicture(picture->image(), saveDialog->fileName,
                    shownColours_.isDefault() || !lastLocation_ ? std::string() : lastLocation_());
}

} // namespace fractal
