#include "controls/accessibility.h"
#include "controls/error_box.h"
#include "platform/number_text.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv); // takes Qt's own options first
    // Qt took the user's locale for the C library too; numbers in C text stay in C's form, so that
    // a view's decimals read and print the same under a comma locale. The window's own number
    // texts follow the user's separator below.
    std::setlocale(LC_NUMERIC, "C");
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
