#pragma once

#include "engine/view.h"
#include "ui/view_history.h"

#include <QWidget>

#include <optional>
#include <string>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fractal {

class ImageControl;
class ProgressBar;
class SpinEdit;
struct RenderInputs;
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

    // The view the next render draws, and the drag that may change it.
    View view;
    struct Drag {
        int x0 = 0, y0 = 0;       // where it started
        int lastx = 0, lasty = 0; // where its rectangle is drawn to
        bool dragging = false;
    } drag;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void createControls();
    void showFromHistory(const std::optional<View>& next);
    int fractalType() const;
    QString pictureDescription(const RenderInputs& in) const;
    void centre();
    enum class Placement {
        NotShown,
        CentredWithoutFrame,
        Centred
    } placement_ = Placement::NotShown;
    ViewHistory history_;
    std::optional<std::string> lastCommand_; // the command that writes the picture on screen
};

} // namespace fractal
