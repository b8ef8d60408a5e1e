#include "controls/accessibility.h"
#include "controls/error_box.h"
#include "platform/number_text.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv); // takes Qt's own options first
    QApplication::setApplicationName(QStringLiteral("Fractal"));
    QApplication::setApplicationVersion(QStringLiteral(FRACTAL_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/fractal.png")));
    fractal::setDecimalSeparator(QLocale::system().decimalPoint().at(0).unicode());
    fractal::installAccessibility();

    fractal::MainWindow window;
    window.show();
    // fractal FILE.kfr opens that location in deep mode; nothing else is read.
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() == 1)
        QTimer::singleShot(0, &window, [&window, file = arguments.front()] {
            fractal::dispatch([&] { window.openLocation(file); });
        });
    return QApplication::exec();
}
