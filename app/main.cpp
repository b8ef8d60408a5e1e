#include "app/window_arguments.h"
#include "controls/accessibility.h"
#include "controls/error_box.h"
#include "platform/messages.h"
#include "platform/number_text.h"
#include "platform/usable_cores.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QThreadPool>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "fractal";
constexpr int kUsageError = 2;

// --help and --version, printed as fractal-render prints them: a write that fails is an error.
int printAnswer(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    const std::string error =
        fractal::commandErrorText(kProgram, fractal::messages::kStreamWriteError);
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Read before Qt starts, which needs a display.
    const fractal::WindowArguments given =
        fractal::readWindowArguments(std::vector<std::string>(argv, argv + argc));
    if (given.kind == fractal::WindowArguments::kAnswer)
        return printAnswer(given.text);
    if (given.kind == fractal::WindowArguments::kUsageError) {
        std::fprintf(stderr, "%s\n", fractal::usageErrorText(kProgram, given.text).c_str());
        return kUsageError;
    }

    QApplication application(argc, argv); // takes Qt's own options
    // Qt took the user's locale for the C library too; numbers in C text stay in C's form, so that
    // a view's decimals read and print the same under a comma locale. The window's own number
    // texts follow the user's separator below.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Fractal"));
    QApplication::setApplicationVersion(QStringLiteral(FRACTAL_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/fractal.png")));
    fractal::setDecimalSeparator(QLocale::system().decimalPoint().at(0).unicode());
    fractal::installAccessibility();
    // Qt's own pool (smooth scaling of the picture) counts the machine's cores, as ours once did.
    QThreadPool::globalInstance()->setMaxThreadCount(fractal::usableCores());

    fractal::MainWindow window;
    window.show();
    // fractal FILE.kfr opens that location in deep mode.
    if (!given.text.empty())
        QTimer::singleShot(0, &window, [&window, file = QFile::decodeName(given.text.c_str())] {
            fractal::dispatch([&] { window.openLocation(file); });
        });
    return QApplication::exec();
}
