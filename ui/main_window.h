#pragma once

#include "colour/escape_counts.h"
#include "controls/image_control.h"
#include "deep/deep_view.h"
#include "engine/render.h"
#include "engine/view.h"
#include "ui/colour_choice.h"
#include "ui/render_thread.h"
#include "ui/view_history.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace fractal {

class ColourPanel;
class InputDeferral;
class ProgressBar;
class SpinEdit;
class SavePictureDialog;

// The one window: the picture, its controls and the handlers behind them. Each handler runs
// through the error box's dispatch, so a failure is shown and the window goes on.
class MainWindow : public QWidget {
  public:
    MainWindow();
    ~MainWindow() override;

    // The controls, in the order they are made.
    ImageControl* picture;
    QPushButton* renderButton;
    ProgressBar* progressBar;
    SavePictureDialog* saveDialog;
    QPushButton* saveButton;
    QGroupBox* typeGroup;
    QButtonGroup* typeButtons;
    SpinEdit* maxIterEdit;
    QLabel* maxIterLabel;
    QFrame* maxIterBevel;
    QLineEdit* originXEdit;
    QLineEdit* originYEdit;
    QLabel* originLabel;
    QLabel* originXLabel;
    QLabel* originYLabel;
    QFrame* originBevel;
    QLabel* titleText;
    QLabel* mottoText;
    QPushButton* exitButton;
    QLabel* versionText;
    // Beyond the design: deep mode's switch, and notes shown over the picture.
    QCheckBox* deepBox;
    QLabel* noticeText;

    // Handlers.
    void clearPicture();
    void render();
    void renderClicked();
    void exitClicked();
    void beginDrag(int x, int y);
    void dragTo(int x, int y);
    void endDrag(int x, int y);
    void saveClicked();
    // Beyond the design: back and forward through the views rendered, and the command line that
    // writes the picture on screen, put on the clipboard.
    void goBack();
    void goForward();
    void copyAsCommand();
    void deepToggled(bool on);
    // Locations: a .kfr file opened in deep mode, and the current view saved as one.
    void openLocation(const QString& fileName);
    void saveLocation();
    // Asks for the name a location is saved under; empty when cancelled. Tests replace it.
    std::function<QString()> chooseLocationFile;
    // Stops the render that runs, as Esc does: the picture and the view stay as they were.
    void stopRender();

    // Beyond the design: the picture's own gestures (ui/main_window_gestures.cpp). Each moves
    // the view at once and shows the picture on screen moved and scaled to it; the view is
    // rendered when they pause, as settleTimer runs out, or at once where said.
    void moveView(const PixelFraction& rect);
    void wheelZoom(int x, int y, int notches);
    bool pictureKey(int key, Qt::KeyboardModifiers modifiers);
    void beginPan(int x, int y);
    void panTo(int x, int y);
    void endPan(int x, int y); // renders at once
    QTimer* settleTimer;
    // The picture alone at the screen's size, with the same gestures, or back to the window; the
    // view is kept, and rendered at once (ui/main_window_full_screen.cpp).
    void toggleFullScreen();
    ImageControl* fullScreenPicture() const { return fullScreen_; }
    // The colours of the pictures, chosen in a panel of their own (Ctrl+K): a change colours
    // the picture on screen again from its counts where the window keeps them, and renders it
    // again where not (ui/main_window_colours.cpp).
    ColourPanel* colourPanel;
    void showColourPanel();
    void coloursChanged();

    // The view the next render draws, and the drag that may change it; deepView in deep mode.
    View view;
    DeepView deepView;
    struct Drag {
        int x0 = 0, y0 = 0;       // where it started
        int lastx = 0, lasty = 0; // where its rectangle is drawn to
        bool dragging = false;
    } drag;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void createControls();
    void bindGestures(ImageControl* control);
    static void unbindGestures(ImageControl* control);
    PixelFraction fullScreenRect(const PixelRect& rect) const;
    void describePicture(const QString& description);
    ImageControl* shownPicture() const;
    PictureSize shownSize() const;
    void showPreview(const QRectF& source);
    void endPreview(bool restore);
    void showFromHistory(const std::optional<View>& next);
    void showFromHistory(const std::optional<DeepView>& next);
    bool computePicture(const RenderThread::Pass& pass, bool drawsAsItGoes);
    std::unique_ptr<InputDeferral> deferInput(bool dragsGoOn);
    void showRendering(const QImage& picture);
    void drawBand();
    void showProgress(int position, qint64 elapsedMilliseconds);
    bool renderDefaultView();
    bool renderDeepView();
    void showNotice(const char* text);
    int readMaxIter() const;
    int fractalType() const;
    QString pictureDescription(int type, int maxIter, std::optional<double> log10Depth) const;
    QPoint centredPosition() const;
    void settlePlacement();
    enum class Placement { NotShown, Placing, Placed } placement_ = Placement::NotShown;
    QDeadlineTimer placementDeadline_;
    int placementChecksInPlace_ = 0;
    QTimer* placementTimer_ = nullptr;
    ViewHistory history_;
    bool collapseMeant_ = false; // the last drag's rectangle was empty on a side
    // The command that writes the picture on screen, given the options of its colours.
    std::function<std::string(const std::string& colour)> lastCommand_;
    // Its location as a .kfr text, which a PNG in colours of their own carries as
    // fractal-render's do; empty where no location gives the view back.
    std::function<std::string()> lastLocation_;
    ColourChoice shownColours_;                  // the picture on screen's
    std::shared_ptr<const EscapeCounts> counts_; // its counts, where its colouring kept them
    bool recolour();
    void placeColourPanel();
    bool colourPanelPlaced_ = false;
    bool coloursWaiting_ = false; // chosen during a render
    QString shownDescription_;    // what the picture shows, but for its colours
    // What a stopped render goes back to: the view and history as the last render left them.
    View settledView_;
    ViewHistory settledHistory_;
    DeepViewHistory deepHistory_;
    DeepView settledDeepView_;
    DeepViewHistory settledDeepHistory_;
    RenderThread* running_ = nullptr;
    std::function<void()> stopRunning_;
    std::unique_ptr<RenderThread> windingDown_; // a stopped pass, until it has ended
    bool closing_ = false;
    // The picture as the last render left it, while gestures show it moved and scaled: the
    // rectangle of it the view on screen now covers, in its pixels.
    QImage previewBase_;
    QRectF previewRect_;
    QPoint panFrom_;
    bool givingWay_ = false;      // the render that runs stops for a newer view, which it keeps
    bool gestureGaveWay_ = false; // a drag or pan over a deep render's picture stopped it
    bool panning_ = false;
    // Deep mode's time left: the pace since the first position past 0, as the reference orbit
    // and the tables before it are no share of the pixels' work.
    bool pacesFromFirstStep_ = false;
    int firstPosition_ = 0;
    qint64 firstStepMilliseconds_ = 0;
    QPointer<ImageControl> fullScreen_;
};

} // namespace fractal
