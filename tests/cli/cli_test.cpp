/*
 * Runs the fractal-render command as a child process and checks what its user sees: the exit code,
 * both output streams and the files left behind. Picture tests mostly build the expected bytes in
 * this process with expectedBmp or engineBmp and compare them with the command's file. The fixture
 * gives a test its own temporary directory, and fractalRender starts the command, waits for it and
 * collects an Outcome. Exit code 0 is success, 1 a failure while working and 2 a command line that
 * is refused, which also prints the hint in kTryHelp. Tests that need raw output, another
 * environment or a look at the running process drive QProcess themselves.
 */
#include "engine/kernel_dispatch.h"
#include "platform/bmp_file.h"
#include "platform/number_text.h"
#include "platform/usable_cores.h"
#include "tests/support/engine_picture.h"
#include "tests/support/files.h"
#include "tests/support/png_pixels.h"
#include "tests/support/public_locations.h"
#include "tests/support/table_cases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

// Whether the process has ended and waits to be reaped: its state in /proc/PID/stat, after the
// name in parentheses.
bool zombie(qint64 pid) {
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The name may itself hold a parenthesis, so the last one is taken: in "412 (a) b) Z 1" the
    // state is two characters after it. A text without one counts as ended.
    const qsizetype name = stat.lastIndexOf(')');
    return name < 0 || stat.mid(name + 2, 1) == "Z";
}

struct Outcome {
    // -1 when the process crashed or was killed by a signal, so it matches none of the expected
    // codes.
    int exitCode;
    QString out;
    QString err;
};

// inChild runs in the child between fork and exec, so limits and signal settings made there hold
// for the command and leave the test process as it was. The wait has no time limit, where Qt's
// default gives up after 30 seconds. Both streams are decoded as UTF-8, so a picture sent to
// standard output must not be read through here.
Outcome fractalRender(const QStringList& arguments, std::function<void()> inChild = {}) {
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(FRACTAL_RENDER, arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// What follows a usage error's one line, as GNU tools print it.
const QString kTryHelp = "Try 'fractal-render --help' for more information.\n";

// The result has the type that readAll's contents are compared with, so a test compares whole
// files, headers included.
QByteArray expectedBmp(const View& view, const RenderInputs& in) {
    return QByteArray::fromStdString(engineBmp(view, in));
}

// The directory is new for each test and removed with the fixture. Tests that list it rely on
// finding only what they and the command put there.
class FractalRender : public testing::Test {
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

} // namespace

// Given only -o, the command must draw the Mandelbrot preset with 30 iterations, so a changed
// default shows here.
TEST_F(FractalRender, DefaultsDrawTheMandelbrotPresetSilently) {
    const Outcome run = fractalRender({"-o", path("m.bmp")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, ""); // no progress bar when stderr is not a terminal
    EXPECT_EQ(readAll(path("m.bmp")), expectedBmp(preset(kMandelbrot), inputs(kMandelbrot, 30)));
}

// The origin's -0.8 is an argument of its own that starts with a dash; it must be read as the
// value of --jx and not as an option.
TEST_F(FractalRender, JuliaWithANegativeOriginAndMaxIter) {
    const Outcome run = fractalRender({"--type", "julia", "--jx", "-0.8", "--jy", "0.156",
                                       "--maxiter", "100", "-o", path("j.bmp")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readAll(path("j.bmp")),
              expectedBmp(preset(kJulia), inputs(kJulia, 100, -0.8, 0.156)));
}

// The second rectangle is in pixels of the view the first one left, so swapping the two would give
// another picture. The first reaches past the 500x400 picture on all four sides, which zooms out.
// The reversed run swaps both coordinates of the first rectangle but only x in the second, so x
// and y must be put in order separately.
TEST_F(FractalRender, ZoomsApplyInOrderWithCornersInAnyOrder) {
    View view = preset(kMandelbrot);
    zoomTo(view, -100, -100, 600, 500);
    zoomTo(view, 120, 80, 220, 160);
    const QByteArray expected = expectedBmp(view, inputs(kMandelbrot, 30));

    const Outcome ordered = fractalRender(
        {"--zoom", "-100,-100,600,500", "--zoom", "120,80,220,160", "-o", path("a.bmp")});
    const Outcome reversed = fractalRender(
        {"--zoom=600,500,-100,-100", "--zoom", "220,80,120,160", "-o", path("b.bmp")});
    EXPECT_EQ(ordered.exitCode, 0) << ordered.err.toStdString();
    EXPECT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
    EXPECT_EQ(readAll(path("a.bmp")), expected);
    EXPECT_EQ(readAll(path("b.bmp")), expected);
}

// How the work is split or computed must not show in the picture. --size 500x400 is among the
// modes because it names the default size and so must change nothing.
TEST_F(FractalRender, EveryPathKernelAndThreadCountWritesTheSameBytes) {
    const QByteArray expected = expectedBmp(preset(kMandelbrot), inputs(kMandelbrot, 257));
    std::vector<QStringList> modes = {
        {"--plain"}, {"--threads", "1"}, {"--threads", "3"}, {"--size", "500x400"}};
    // Only kernels this processor has are added; those it lacks are refused with exit code 2, as a
    // test below checks.
    for (const Kernel kernel : availableKernels())
        modes.push_back({"--kernel", QString::fromLatin1(kernelName(kernel))});
    for (const QStringList& mode : modes) {
        const Outcome run =
            fractalRender(mode + QStringList{"--maxiter", "257", "-o", path("p.bmp")});
        // The modes all write p.bmp, so this check matters: after a failed run the file could
        // still be the right one from the run before.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(readAll(path("p.bmp")), expected) << mode.join(' ').toStdString();
    }
}

// Zoom rectangles stay in the units of the 500x400 picture whatever --size says: 0,0,250,200 is a
// quarter of that picture, although it is larger than the 90x30 pixels drawn.
TEST_F(FractalRender, OtherSizesDivideTheSameViewFiner) {
    const Outcome run =
        fractalRender({"--size", "90x30", "--zoom", "0,0,250,200", "-o", path("s.bmp")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readAll(path("s.bmp")).toStdString(),
              engineBmp(zoomed(kMandelbrot, 0, 0, 250, 200), inputs(kMandelbrot, 30), {90, 30}));
    // The two BMP headers take 14 + 40 = 54 bytes and a pixel 4, with no padding in the rows: 54 +
    // 10800 = 10854 bytes.
    EXPECT_EQ(readAll(path("s.bmp")).size(), 54 + 90 * 30 * 4);
}

// A kernel the processor lacks is a usage error that says what it has; x86-64 lacks NEON, and
// every other processor AVX-512.
TEST_F(FractalRender, AKernelThisProcessorLacksIsAUsageError) {
    const std::vector<Kernel> available = availableKernels();
    for (const Kernel kernel : kKernels) {
        if (std::find(available.begin(), available.end(), kernel) != available.end())
            continue;
        const QString name = QString::fromLatin1(kernelName(kernel));
        const Outcome run = fractalRender({"--kernel", name, "-o", path("k.bmp")});
        EXPECT_EQ(run.exitCode, 2) << name.toStdString();
        // Only the start is compared, because the kernels listed after scalar depend on the
        // processor.
        EXPECT_TRUE(run.err.startsWith("fractal-render: No kernel '" + name +
                                       "' on this processor, which runs scalar"))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("k.bmp")));
    }
    // A name that is no kernel at all is refused with the same exit code.
    EXPECT_EQ(fractalRender({"--kernel", "fastest", "-o", path("k.bmp")}).exitCode, 2);
}

struct FailureCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    // The message without its line end; the test adds that, and the hint when exitCode is 2.
    const char* firstLine;
};

// Joins the fixture with the table's parameter, so a case also starts with an empty directory.
class Failures : public FractalRender, public testing::WithParamInterface<FailureCase> {};

// One line each, the program's name first; a usage error then points to --help.
TEST_P(Failures, ExitWithTheMessageAndLeaveTheFileAlone) {
    const FailureCase& c = GetParam();
    // An older file stands at the output name, so a failure that truncates or replaces it is seen.
    writeFile(path("out.bmp"), "an older picture");
    // The output option comes last, after the case's arguments. A case ending in an option without
    // its value would take "-o" as that value, so such command lines are tested in
    // CommandLinesThatCannotBeRead instead.
    const Outcome run = fractalRender(c.arguments + QStringList{"-o", path("out.bmp")});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err.toStdString(),
              (c.firstLine + QString("\n") + (c.exitCode == 2 ? kTryHelp : "")).toStdString());
    EXPECT_EQ(readAll(path("out.bmp")), "an older picture");
    // A visible temporary file left beside the picture would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bmp"});
}

// Text that does not read as its option's kind of value exits with 2, while a well-formed request
// that cannot be carried out exits with 1. So 1e309 as an origin is a number too large for a
// double and gives 1, but 1e999 as a density is refused as a density and gives 2. The origin 2e154
// fits a double, but its square, 4e308, is above the largest one, about 1.8e308. A row of 67108864
// pixels is one over the limit in the message. 40000x40000 pixels of 4 bytes make 6.4e9 bytes,
// more than a BMP's 32-bit size field can hold.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Failures,
    testing::Values(
        FailureCase{"MaxIterZero",
                    {"--maxiter", "0"},
                    1,
                    "fractal-render: Invalid floating point operation."},
        FailureCase{"MaxIterZeroOnAStayingPixel",
                    {"--maxiter", "0", "--zoom", "350,200,350,200"},
                    1,
                    "fractal-render: Floating point division by zero."},
        FailureCase{"HugeJuliaOrigin",
                    {"--type", "julia", "--jx", "2e154", "--jy", "0"},
                    1,
                    "fractal-render: Floating point overflow."},
        FailureCase{"OriginBeyondADouble",
                    {"--jx", "1e309"},
                    1,
                    "fractal-render: Floating point overflow."},
        FailureCase{"UnknownOption", {"--bogus"}, 2, "fractal-render: Unknown option 'bogus'."},
        FailureCase{"UnknownType", {"--type", "spiral"}, 2, "fractal-render: Unknown type: spiral"},
        FailureCase{"TheFirstUsageErrorIsTheOneReported",
                    {"--type", "spiral", "--maxiter", "1.5", "--size", "0x0"},
                    2,
                    "fractal-render: Unknown type: spiral"},
        FailureCase{"ViewWithThreeNumbers",
                    {"--view", "1,2,3"},
                    2,
                    "fractal-render: Not a view xmin,xmax,ymin,ymax: 1,2,3"},
        FailureCase{"ViewNotANumber",
                    {"--view", "1,abc,2,3"},
                    2,
                    "fractal-render: Not a view xmin,xmax,ymin,ymax: 1,abc,2,3"},
        FailureCase{"ViewWithAnEmptyField",
                    {"--view", "1,,2,3"},
                    2,
                    "fractal-render: Not a view xmin,xmax,ymin,ymax: 1,,2,3"},
        FailureCase{"ViewBeyondADouble",
                    {"--view", "1e999,1,2,3"},
                    1,
                    "fractal-render: Floating point overflow."},
        FailureCase{"MaxIterWithADecimalPoint",
                    {"--maxiter", "1.5"},
                    2,
                    "fractal-render: Not an integer: 1.5"},
        FailureCase{
            "OriginNotANumber", {"--jy", "nan"}, 2, "fractal-render: Not a decimal for --jy: nan"},
        // The same text is the same error in deep mode.
        FailureCase{"OriginWithADecimalComma",
                    {"--jx", "0,5"},
                    2,
                    "fractal-render: Not a decimal for --jx: 0,5"},
        FailureCase{"DeepOriginWithADecimalComma",
                    {"--deep", "--jx", "0,5"},
                    2,
                    "fractal-render: Not a decimal for --jx: 0,5"},
        FailureCase{"DeepViewNotANumber",
                    {"--deep", "--view", "1,abc,2,3"},
                    2,
                    "fractal-render: Not a view xmin,xmax,ymin,ymax: 1,abc,2,3"},
        FailureCase{"NegativeMaxIter",
                    {"--maxiter", "-5"},
                    2,
                    "fractal-render: Not an iteration limit of at least 0: -5"},
        FailureCase{"DeepNegativeMaxIter",
                    {"--deep", "--maxiter", "-1"},
                    2,
                    "fractal-render: Not an iteration limit of at least 0: -1"},
        FailureCase{"DeepMaxIterWithADecimalPoint",
                    {"--deep", "--maxiter", "1.5"},
                    2,
                    "fractal-render: Not an integer: 1.5"},
        FailureCase{"ZoomWithThreeNumbers",
                    {"--zoom", "1,2,3"},
                    2,
                    "fractal-render: Not a rectangle x0,y0,x1,y1: 1,2,3"},
        FailureCase{
            "StrayArgument", {"picture"}, 2, "fractal-render: Unexpected argument: picture"},
        FailureCase{
            "SizeWithoutHeight", {"--size", "500"}, 2, "fractal-render: Not a size WxH: 500"},
        FailureCase{"EmptySize", {"--size", "0x400"}, 2, "fractal-render: Not a size WxH: 0x400"},
        FailureCase{
            "NegativeThreads", {"--threads", "-1"}, 2, "fractal-render: Not a thread count: -1"},
        FailureCase{"TooManyThreads",
                    {"--threads", "1025"},
                    2,
                    "fractal-render: Too many threads: 1025 (at most 1024)"},
        FailureCase{"WiderThanARowHolds",
                    {"--size", "67108864x1"},
                    1,
                    "fractal-render: A picture of 67108864x1 pixels is too wide: a row holds at "
                    "most 67108863 pixels."},
        FailureCase{"TooLargeForABmpFile",
                    {"--size", "40000x40000"},
                    1,
                    "fractal-render: A picture of 40000x40000 pixels is too large for a BMP file."},
        FailureCase{"UnknownColouring",
                    {"--colour", "rainbow"},
                    2,
                    "fractal-render: Not a colouring, default or smooth: rainbow"},
        FailureCase{"ZeroDensity",
                    {"--density", "0"},
                    2,
                    "fractal-render: Not a density, counts per cycle above 0: 0"},
        FailureCase{"InfiniteDensity",
                    {"--density", "1e999"},
                    2,
                    "fractal-render: Not a density, counts per cycle above 0: 1e999"},
        FailureCase{"OffsetNoNumber",
                    {"--offset", "half"},
                    2,
                    "fractal-render: Not an offset in counts: half"},
        FailureCase{"MissingPaletteFile",
                    {"--palette", "/nonexistent/my.palette"},
                    1,
                    "fractal-render: Cannot read file /nonexistent/my.palette."}),
    testsupport::caseName);

// The error goes to standard error alone; standard output stays empty, as a caller may be reading
// a picture from it.
TEST_F(FractalRender, WithoutAnOutputFileItPointsToTheHelp) {
    const Outcome run = fractalRender({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "fractal-render: No output file: give -o FILE.bmp\n" + kTryHelp);
    EXPECT_EQ(run.out, "");
}

// The extension, in any case, says which file is written; one that no save writes is a usage
// error, before anything is written.
TEST_F(FractalRender, TheOutputNameChoosesTheFormat) {
    // The last column serves two kinds of case: text starting with "fractal-render: " is the
    // expected usage error, anything else the first bytes of the file. Only the last dot of the
    // file's own name counts: a.png.gz is no PNG, a dot in a folder's name is ignored, and .png is
    // a hidden file without an extension, so it becomes a BMP.
    const struct {
        const char* name;
        const char* file;
        const char* starts; // the file's first bytes, or the usage error
    } cases[] = {
        {"Bmp", "a.bmp", "BM"},
        {"BmpInCapitals", "a.BMP", "BM"},
        {"PngMixedCase", "a.pNg", "\x89PNG"},
        {"ExrInCapitals", "a.EXR", "\x76\x2f\x31\x01"},
        {"NoExtension", "picture", "BM"},
        {"DotInAFolderOnly", "d.png/picture", "BM"},
        {"HiddenFileWithoutExtension", ".png", "BM"},
        {"Jpeg", "a.jpg", "fractal-render: Not a name ending in .bmp, .png or .exr: DIR/a.jpg"},
        {"PngBeforeAnotherExtension", "a.png.gz",
         "fractal-render: Not a name ending in .bmp, .png or .exr: DIR/a.png.gz"},
        {"EmptyExtension", "a.", "fractal-render: Not a name ending in .bmp, .png or .exr: DIR/a."},
    };
    QDir(dir.path()).mkdir("d.png");
    for (const auto& c : cases) {
        const QString file = path(c.file);
        // DIR stands for the temporary directory, whose name is known only at run time. Latin-1
        // keeps a signature byte such as 0x89 as one character and gives the same byte back below;
        // UTF-8 would not.
        const QString expected = QString::fromLatin1(c.starts).replace("DIR", dir.path());
        // A refused name must leave this text alone, and an accepted one must replace it.
        writeFile(file, "an older picture");
        const Outcome run = fractalRender({"--size", "4x4", "-o", file});
        if (expected.startsWith("fractal-render: ")) {
            EXPECT_EQ(run.exitCode, 2) << c.name;
            EXPECT_EQ(run.err, expected + "\n" + kTryHelp) << c.name;
            EXPECT_EQ(readAll(file), "an older picture") << c.name;
        } else {
            EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
            EXPECT_TRUE(readAll(file).startsWith(expected.toLatin1())) << c.name;
        }
    }
}

TEST_F(FractalRender, AFileThatCannotBeCreatedIsNamedAsGiven) {
    writeFile(path("plain"), "not a directory");
    // A path that goes through a plain file cannot be created by any user. A directory without
    // write permission would not stop root.
    const QString target = path("plain") + "/out.bmp";
    const Outcome run = fractalRender({"-o", target});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "fractal-render: Cannot create file " + target + ".\n");
}

TEST_F(FractalRender, AFullDiskKeepsTheOldPicture) {
    writeFile(path("out.bmp"), "an older picture");
    // The picture takes 54 + 500 * 400 * 4 = 800054 bytes, so the limit of 100000 is met partway
    // through. Going over it raises SIGXFSZ, which would end the process; ignored, a setting that
    // exec keeps, it lets the write fail with an error the command can report.
    const Outcome run = fractalRender({"-o", path("out.bmp")}, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "fractal-render: Stream write error.\n");
    EXPECT_EQ(readAll(path("out.bmp")), "an older picture");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bmp"});
}

TEST_F(FractalRender, WithNoThreadToStartTheCallingThreadRenders) {
    // No thread may start: the process limit allows none beyond the command itself. It does not
    // bind root, so root runs the command as nobody, from a copy nobody can reach.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // QTemporaryDir opens its directory to the owner alone, so the mode is widened before another
    // user can run the copy.
    ASSERT_TRUE(QFile::copy(FRACTAL_RENDER, path("fractal-render")));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0"); // the leak check needs a thread too
    process.setProcessEnvironment(environment);
    // The groups must be given up first, then the group and the user last, since after setuid the
    // process may no longer change the others. The process limit is counted per user, so it is set
    // once the user is final. Exit code 99 marks a failed switch, so it is not taken for an error
    // of the command.
    process.setChildProcessModifier([] {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(99);
        const rlimit oneProcess{1, 1};
        setrlimit(RLIMIT_NPROC, &oneProcess);
    });
    // The picture goes to standard output because nobody may not write to a directory that root
    // owns.
    process.start(path("fractal-render"), {"--threads", "4", "-o", "-"});
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput(),
              expectedBmp(preset(kMandelbrot), inputs(kMandelbrot, 30)));
}

// Under an affinity mask of two processors (as taskset -c 0-1 sets), a render started without
// --threads runs on its own thread and one worker for each core it may use, whatever the
// machine has: counted in /proc while the render runs, then stopped.
TEST_F(FractalRender, WithoutThreadsItStartsAWorkerForEachCoreItMayUse) {
    cpu_set_t before, narrowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&narrowed);
    // Picks the first two processors this process may use, which need not be 0 and 1. ++taken is
    // above 0 and so true; it stands in the condition only to count. On a machine with one
    // processor the mask holds just that one.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &before) && ++taken)
            CPU_SET(cpu, &narrowed);
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    // usableCores reads the mask of the calling process, so the test narrows its own for this call
    // and restores it straight after. The expected count thus follows the same rule as the
    // command's.
    const int workers = usableCores(); // a CPU quota may allow fewer
    sched_setaffinity(0, sizeof before, &before);

    writeFile(path("1e50.kfr"),
              QByteArray::fromStdString(kfrText(testsupport::kPublicLocations[0])));
    // One ordinary and one deep render, both large enough to be still running when their threads
    // are counted.
    const QStringList longRenders[] = {
        {"--size", "2000x1600", "--maxiter", "1000000", "--zoom", "120,80,220,160"},
        {"--deep", "--location", path("1e50.kfr"), "--size", "1000x800"}};
    for (const QStringList& arguments : longRenders) {
        QProcess process;
        // The test's own mask is wide again by now, so the child narrows its own before exec,
        // which keeps it.
        process.setChildProcessModifier([&narrowed] {
            if (sched_setaffinity(0, sizeof narrowed, &narrowed) != 0)
                _exit(99);
        });
        process.start(FRACTAL_RENDER, arguments + QStringList{"-o", path("long.bmp")});
        ASSERT_TRUE(process.waitForStarted());
        // Linux keeps one directory here for each live thread of the process, the first one
        // included.
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(process.processId()));
        qsizetype threads = 0;
        // Counts the threads the process has started until they are all there or it ends; no
        // event tells of a new thread, so the count is read again, the core given up between.
        const auto ended = [&] { return !tasks.exists() || zombie(process.processId()); };
        // The awaited count is the command's own thread plus its workers. An ended child stays in
        // /proc until it is reaped, so ended also asks for the zombie state; otherwise a render
        // that ended early would keep this loop going.
        while (threads < 1 + workers && !ended()) {
            threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
            sched_yield();
        }
        EXPECT_EQ(threads, 1 + workers) << arguments.join(' ').toStdString();
        // Only the threads matter here, so the render is stopped and long.bmp is not looked at.
        process.kill();
        process.waitForFinished();
    }
}

// A dollar sign starts a hexadecimal number, so $0000000010 is 16. It has ten digits, more than a
// 32-bit number needs, and the leading zeros must not count as overflow.
TEST_F(FractalRender, HexadecimalMaxIterMayHaveLeadingZeros) {
    const Outcome run = fractalRender({"--maxiter", "$0000000010", "-o", path("h.bmp")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readAll(path("h.bmp")), expectedBmp(preset(kMandelbrot), inputs(kMandelbrot, 16)));
}

TEST_F(FractalRender, AViewIsWhereTheZoomsStart) {
    const Outcome run = fractalRender({"--type", "julia", "--view", "-0.61,-0.37,-0.12,0.04",
                                       "--zoom", "100,80,300,240", "-o", path("v.bmp")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The bounds are in the order of the option, xmin, xmax, ymin, ymax. The zoom is then applied
    // to this view in place of the preset, as it is in the command.
    View view{-0.61, -0.37, -0.12, 0.04, true};
    zoomTo(view, 100, 80, 300, 240);
    EXPECT_EQ(readAll(path("v.bmp")), expectedBmp(view, inputs(kJulia, 30)));
}

// The printed view reads back as the very doubles it came from, and prints the same again.
TEST_F(FractalRender, PrintedViewsReadBackExactly) {
    const struct {
        const char* name;
        View view;
    } cases[] = {
        {"MandelbrotPreset", preset(kMandelbrot)},
        {"JuliaPreset", preset(kJulia)},
        {"SpansOf1e-300", {1e-300, 2e-300, -3e-300, -1e-300}},
        {"SubnormalBounds", {-5e-324, 5e-324, 2.5e-320, 1e-310}},
        {"NearTheLargestDouble", {-1.7e308, 1.7976931348623157e308, -0.0, 1.7e308}},
        {"ReversedAndCollapsed", {0.9, -2.1, 0.1, 0.1}},
    };
    for (const auto& c : cases) {
        char given[128];
        // 17 significant digits identify a double exactly. The longest such text, as in
        // -1.7976931348623157e+308, has 24 characters, so four with three commas and the final
        // zero take 100 of the 128 bytes.
        std::snprintf(given, sizeof given, "%.17g,%.17g,%.17g,%.17g", c.view.xmin, c.view.xmax,
                      c.view.ymin, c.view.ymax);
        const Outcome first = fractalRender({"--view", given, "--print-view"});
        ASSERT_EQ(first.exitCode, 0) << c.name << ": " << first.err.toStdString();
        const QString printed = first.out.trimmed();
        const QStringList bounds = printed.split(',');
        ASSERT_EQ(bounds.size(), 4) << c.name;
        const double expected[] = {c.view.xmin, c.view.xmax, c.view.ymin, c.view.ymax};
        for (int k = 0; k < 4; ++k) {
            const auto read = readDouble(bounds[k].toStdString());
            ASSERT_TRUE(read) << c.name;
            // The bits are compared because == takes -0.0 for 0.0, and one of the cases has a
            // bound of -0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*read),
                      std::bit_cast<std::uint64_t>(expected[k]))
                << c.name << " bound " << k << ": " << bounds[k].toStdString();
        }
        // Feeding the printed text back must give the same text, so a view can be passed on again
        // and again without drifting.
        EXPECT_EQ(fractalRender({"--view", printed, "--print-view"}).out.trimmed(), printed)
            << c.name;
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty()); // without -o nothing is written
}

TEST_F(FractalRender, APngNameWritesAPngOfTheSamePixels) {
    const Outcome run =
        fractalRender({"--type", "julia", "--zoom", "100,80,300,240", "-o", path("p.PNG")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(readAll(path("p.PNG")).startsWith("\x89PNG"));
    // The file is decoded and its pixels compared, since the same picture may be compressed to
    // different PNG bytes.
    const PngPixels png = decodePng(readAll(path("p.PNG")).toStdString());
    const Bitmap expected = engineRender(zoomed(kJulia, 100, 80, 300, 240), kJulia, 30);
    const PixelRows rows = expected.rows();
    // The sizes must agree before the pixels are compared: std::equal runs over the decoded pixels
    // and reads as many from rows.top, so a larger PNG would read past the bitmap.
    ASSERT_EQ(png.width, rows.width);
    ASSERT_EQ(png.height, rows.height);
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(), rows.top));
}

TEST_F(FractalRender, ADashWritesTheBmpToStandardOutput) {
    ASSERT_EQ(fractalRender({"--maxiter", "50", "-o", path("f.bmp")}).exitCode, 0);
    // Uses QProcess directly because fractalRender decodes the output as UTF-8, which would spoil
    // the bytes of a picture.
    QProcess process;
    process.start(FRACTAL_RENDER, {"--maxiter", "50", "-o", "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), readAll(path("f.bmp")));
}

// Both were asked for, so they are no errors: they exit with 0, and the help goes to standard
// output with nothing on standard error.
TEST_F(FractalRender, HelpAndVersion) {
    const Outcome version = fractalRender({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "fractal-render " FRACTAL_VERSION "\n");
    const Outcome help = fractalRender({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--maxiter <n>"));
    EXPECT_TRUE(help.out.contains("to a BMP or PNG file")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");
}

// The four forms ask for the same 16 iterations and the same file: values joined by "=", given as
// the next argument or attached to the short option, whose "=" is not part of the name. $10 is
// hexadecimal for 16, and options may follow -o.
TEST_F(FractalRender, OptionsTakeTheirValuesInEveryForm) {
    const QByteArray expected = expectedBmp(preset(kMandelbrot), inputs(kMandelbrot, 16));
    const QStringList forms[] = {
        {"--maxiter=16", "--output=" + path("f.bmp")},
        {"--maxiter", "16", "-o" + path("f.bmp")},
        {"--maxiter", "8", "--maxiter", "16", "-o=" + path("f.bmp")}, // the last one counts
        {"--plain", "-o", path("f.bmp"), "--maxiter", "$10"},
    };
    for (const QStringList& form : forms) {
        // Without this, a form that wrote nothing could pass on the file of the form before it.
        QFile::remove(path("f.bmp"));
        const Outcome run = fractalRender(form);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(readAll(path("f.bmp")), expected) << form.join(' ').toStdString();
    }
}

// These arguments are passed as they stand, with no output option added, because where an argument
// stands is the point. After "--" nothing is an option any more, so -o is reported as a stray
// argument, and a dash alone is one too. Unknown options are gathered into one message, named
// without their dashes.
TEST_F(FractalRender, CommandLinesThatCannotBeRead) {
    const struct {
        QStringList arguments;
        const char* firstLine;
    } cases[] = {
        {{"--maxiter"}, "fractal-render: Missing value after '--maxiter'."},
        {{"-o"}, "fractal-render: Missing value after '-o'."},
        {{"--plain=yes", "-o", "x.bmp"}, "fractal-render: Unexpected value after '--plain'."},
        {{"--bogus", "-q", "-o", "x.bmp"}, "fractal-render: Unknown options: bogus, q."},
        {{"--", "-o", "x.bmp"}, "fractal-render: Unexpected argument: -o"},
        {{"-", "-o", "x.bmp"}, "fractal-render: Unexpected argument: -"},
    };
    for (const auto& c : cases) {
        const Outcome run = fractalRender(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        // The whole of standard error is compared, so a second message after the first would fail.
        EXPECT_EQ(run.err, c.firstLine + QString("\n") + kTryHelp);
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The command shows nothing: it must not pay for loading Qt's libraries at every start.
TEST(FractalRenderProgram, LoadsNoQtLibrary) {
    // readelf prints the libraries the program names as needed in its dynamic section, without
    // running it.
    QProcess readelf;
    readelf.start("readelf", {"--dynamic", FRACTAL_RENDER});
    ASSERT_TRUE(readelf.waitForFinished(60000));
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    // Asks first for an entry of any library, so that an empty or failed listing does not pass the
    // check below.
    ASSERT_TRUE(dynamic.contains("(NEEDED)")) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains("libQt")) << dynamic.toStdString();
}
