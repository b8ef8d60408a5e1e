// The window's command line, with no display at all: --help, --version and a mistake answer on
// the terminal, as a window could not open here.
#include "tests/support/table_cases.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// How one run ended. The exit code means something only when status is NormalExit; after a crash
// it does not.
struct Outcome {
    QProcess::ExitStatus status;
    int exitCode;
    QString out;
    QString err;
};

// Runs the window program to its end and collects what it wrote. With an outputFile, standard
// output goes there instead of the pipe, so out comes back empty.
Outcome runWithoutDisplay(const QStringList& arguments, const QString& outputFile = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The first two lead to a display server. The others steer Qt's choice of platform: an
    // offscreen one set by the caller would let a window open after all.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(FRACTAL_WINDOW, arguments);
    process.waitForFinished(-1); // the program answers without a display, however slowly
    return {process.exitStatus(), process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The leading newline ends the line of the error message, so a mistake prints two lines.
constexpr const char* kTryHelp = "\nTry 'fractal --help' for more information.\n";

// One command line and its expected answer. A case with a code other than 0 expects nothing on
// standard output, so its out is not compared.
struct ArgumentCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* out; // how standard output starts, when it is written
    QString err;
};

class WindowArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(WindowArguments, AnswerWithoutADisplay) {
    const ArgumentCase& c = GetParam();
    const Outcome run = runWithoutDisplay(c.arguments);
    // Stops here after a crash, when the exit code below would say nothing.
    ASSERT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Only the start is compared, as the help goes on after its usage line.
    EXPECT_TRUE(c.exitCode == 0 ? run.out.startsWith(c.out) : run.out.isEmpty())
        << run.out.toStdString();
    EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
}

// Code 0 goes with an answer on standard output, code 2 with a mistake named on standard error.
// "--help -q" expects the mistake and no help, so the whole line has to be parsed before anything
// is answered. FRACTAL_VERSION must be a string literal, as it is joined to its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowArguments,
    testing::Values(
        ArgumentCase{"Help", {"--help"}, 0, "Usage: fractal [options] [FILE.kfr]\n", ""},
        ArgumentCase{"ShortHelp", {"-h"}, 0, "Usage: fractal [options] [FILE.kfr]\n", ""},
        ArgumentCase{"Version", {"--version"}, 0, "fractal " FRACTAL_VERSION "\n", ""},
        ArgumentCase{"ShortVersion", {"-v"}, 0, "fractal " FRACTAL_VERSION "\n", ""},
        ArgumentCase{"QtOptionsPassOnTheirWay",
                     {"-platform", "offscreen", "--style=fusion", "-reverse", "--version"},
                     0,
                     "fractal " FRACTAL_VERSION "\n",
                     ""},
        ArgumentCase{"UnknownOption",
                     {"--bogus", "place.kfr"},
                     2,
                     "",
                     QString("fractal: Unknown option 'bogus'.") + kTryHelp},
        ArgumentCase{"AMistakeBeforeHelpIsReported",
                     {"--help", "-q"},
                     2,
                     "",
                     QString("fractal: Unknown option 'q'.") + kTryHelp},
        ArgumentCase{"TwoLocations",
                     {"a.kfr", "b.kfr"},
                     2,
                     "",
                     QString("fractal: Unexpected argument: b.kfr") + kTryHelp},
        ArgumentCase{"QtOptionWithoutItsValue",
                     {"-platform"},
                     2,
                     "",
                     QString("fractal: Missing value after '-platform'.") + kTryHelp},
        ArgumentCase{"ValueAfterHelp",
                     {"--help=all"},
                     2,
                     "",
                     QString("fractal: Unexpected value after '--help'.") + kTryHelp}),
    testsupport::caseName);

TEST(WindowArgumentsOutput, AVersionThatCannotBeWrittenFails) {
    // Linux fails writes to /dev/full as if the disk were full. Code 1 keeps this apart from the 2
    // of a wrong command line.
    const Outcome run = runWithoutDisplay({"--version"}, "/dev/full");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "fractal: Stream write error.\n");
}

// What makes the answers above count: without a display the window itself cannot start.
TEST(WindowArgumentsOutput, OpeningAWindowFailsHere) {
    const Outcome run = runWithoutDisplay({"place.kfr"});
    // Qt may abort rather than exit when it finds no platform, so either a crash or a code other
    // than 0 will do.
    EXPECT_FALSE(run.status == QProcess::NormalExit && run.exitCode == 0);
    EXPECT_TRUE(run.err.contains("could not connect to display")) << run.err.toStdString();
}

} // namespace
