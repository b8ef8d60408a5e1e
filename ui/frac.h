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
} // namespace fractal

// The one window: the picture, its controls and the handlers behind them. Each handler runs
// through the error box's dispatch, so a failure is shown and the window goes on.
class TForm1 : public QWidget {
  public:
    TForm1();
    ~TForm1() override;

    // Components, named as the window's design names them.
    fractal::ImageControl* img;
    QPushButton* Button1;
    fractal::ProgressBar* PBar1;
    fractal::SavePictureDialog* SavePicD1;
    QPushButton* Button2;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioGroup1Items;
    fractal::SpinEdit* SpinEdit1;
    QLabel* Label1;
    QFrame* Bevel1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QFrame* Bevel2;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QPushButton* Button3;
    QLabel* StaticText3;

    // Handlers.
    void start();
    void main();
    void RenderClick();
    void exitclick();
    void mousedown(int x, int y);
    void mousemove(int x, int y);
    void mouseup2(int x, int y);
    void savePicClick();
    // Beyond the design: back and forward through the views rendered, and the command line that
    // writes the picture on screen, put on the clipboard.
    void goBack();
    void goForward();
    void copyAsCommand();

    // The view the next render draws, and the drag that may change it.
    fractal::View view;
    struct Drag {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int lastx = 0, lasty = 0;
        bool dragging = false;
    } drag;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void createComponents();
    void showFromHistory(const std::optional<fractal::View>& next);
    int fractalType() const;
    QString pictureDescription(const fractal::RenderInputs& in) const;
    void centre();
    enum class Placement {
        NotShown,
        CentredWithoutFrame,
        Centred
    } placement_ = Placement::NotShown;
    ViewHistory history_;
    std::optional<std::string> lastCommand_; // the command that writes the picture on screen
};

// The application's one instance, made by main().
extern TForm1* Form1;
