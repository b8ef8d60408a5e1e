#include "controls/error_box.h"

#include "platform/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>
#include <new>

namespace fractal {

namespace {

// Qt wraps a message only between words, so a long run without spaces (a pasted number, a
// path) would widen the box past the screen. Such runs may break anywhere, as the desktop's
// message box breaks them: a zero-width space after each of their characters allows it.
QString breakableAnywhere(const QString& text) {
    constexpr qsizetype kLongRun = 40;
    QString result;
    qsizetype runStart = 0;
    for (qsizetype k = 0; k <= text.size(); ++k) {
        if (k < text.size() && !text[k].isSpace())
            continue;
        const QStringView run = QStringView(text).mid(runStart, k - runStart);
        for (qsizetype c = 0; c < run.size(); ++c) {
            result += run[c];
            if (run.size() > kLongRun && !run[c].isHighSurrogate())
                result += QChar(0x200b);
        }
        if (k < text.size())
            result += text[k];
        runStart = k + 1;
    }
    return result;
}

void showMessageBox(const QString& text) {
    if (QWidget* holder = QWidget::mouseGrabber())
        holder->releaseMouse();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fractal"), breakableAnywhere(text),
                    QMessageBox::Ok);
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
    } catch (const std::bad_alloc&) {
        presenter()(QString::fromStdString(errorBoxText(messages::kOutOfMemory)));
    } catch (const std::exception& error) {
        presenter()(QString::fromStdString(errorBoxText(error.what())));
    }
}

ErrorPresenter setErrorPresenter(ErrorPresenter replacement) {
    return std::exchange(presenter(), std::move(replacement));
}

} // namespace fractal
