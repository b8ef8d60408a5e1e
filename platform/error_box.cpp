/*
 * Runs a handler and shows a std::exception it throws as an error box instead of letting it
 * escape. dispatch hands the text to the current presenter, which is showMessageBox until
 * setErrorPresenter swaps in another and returns the previous one.
 */
#include "error_box.h"

#include "error_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>

namespace fractal {

namespace {

void showMessageBox(const QString& text) {
    // A widget still grabbing the mouse would receive the clicks meant for the box.
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fractal"), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

ErrorPresenter& presenter() {
    static ErrorPresenter current = showMessageBox;
    return current;
}

} // namespace

void dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        presenter()(QString::fromStdString(errorBoxText(error.what())));
    }
}

ErrorPresenter setErrorPresenter(ErrorPresenter replacement) {
    return std::exchange(presenter(), std::move(replacement));
}

} // namespace fractal
