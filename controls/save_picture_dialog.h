#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace fractal {

// The save dialog for pictures. It remembers the file name and the file type chosen last, so
// the next use opens where the last one ended; it asks nothing before overwriting and adds no
// suffix: the name is used as entered.
class SavePictureDialog : public QObject {
  public:
    explicit SavePictureDialog(QWidget* parent);

    // Shows the dialog; true when the user confirmed a name, now in fileName.
    bool execute();

    QString fileName;
    int filterIndex = 1; // 1-based into types(): the All entry at first

    // The design's file types, and the list the dialog offers: those, then PNG.
    static const QStringList& filters();
    static const QStringList& types();

    // What execute() runs; tests replace the real dialog with a scripted one.
    using Runner = std::function<bool(SavePictureDialog& dialog, QWidget* parent)>;
    static Runner setRunner(Runner runner);

  private:
    QWidget* parent_;
};

} // namespace fractal
