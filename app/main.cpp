#include "controls/accessibility.h"
#include "platform/number_text.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv); // takes Qt's own options; the rest is ignored
    QApplication::setApplicationName(QStringLiteral("Fractal"));
    QApplication::setApplicationVersion(QStringLiteral(FRACTAL_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/fractal.png")));
    fractal::setDecimalSeparator(QLocale::system().decimalPoint().at(0).unicode());
    fractal::installAccessibility();

    fractal::MainWindow window;
    window.show();
    return QApplication::exec();
}
