/*
 * Runs the fractal-render command to make films, which are numbered series of pictures zooming
 * from a start view to a target, and checks its exit codes, messages and files. The tests share a
 * fixture whose folder holds target.kfr; a run writes there, and the test then compares file lists
 * and bytes. Several tests depend on order: a first run makes the frames, the test damages or
 * removes some, and a rerun with the same arguments must fill the gaps. Three parameterized suites
 * take their cases from tables, for resuming, for refused arguments and for splitting a film into
 * jobs. The job tests read the printed ranges back through one parser and check that they join up.
 */
#include "deep/decimal.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "platform/png_file.h"
#include "tests/cli/film_fixture.h"
#include "tests/support/files.h"
#include "tests/support/table_cases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace fractal;
using namespace testsupport;
using namespace filmtest;

namespace {

// Both ends belong to the range and count from 0, as in the command's own A..B.
struct FrameRange {
    int first;
    int last;
    // The 1 counts the last frame too: 2..4 is 4 - 2 + 1 = 3 frames, and 3..3 is one.
    int frames() const { return last - first + 1; }
};

// The lines --print-jobs printed, each A..B; a line that is not one fails the test.
std::vector<FrameRange> jobRanges(const QString& out) {
    std::vector<FrameRange> ranges;
    // Skipping empty parts drops the piece after the final newline, which would otherwise fail as
    // a line that is no range.
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList ends = line.split("..");
        bool firstRead = false;
        bool lastRead = false;
        // value() gives an empty string where a part is missing, so a line without ".." yields a
        // zero and a false flag instead of an access out of bounds.
        ranges.push_back({ends.value(0).toInt(&firstRead), ends.value(1).toInt(&lastRead)});
        // The size check refuses a line such as 1..2..3, whose first two parts would read well. It
        // is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(ends.size() == 2 && firstRead && lastRead) << line.toStdString();
    }
    return ranges;
}

} // namespace

TEST_F(FilmCommand, TheFirstFrameIsTheStartViewAndTheLastTheLocation) {
    const Outcome run = film("whole");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Six frames are numbered 0 to 5, so the target is frame 5.
    EXPECT_EQ(frameFiles("whole"), QStringList({"f000.png", "f001.png", "f002.png", "f003.png",
                                                "f004.png", "f005.png"}));

    // The same view rendered as a single picture must match frame 0 byte for byte, so the film may
    // not shift the view or colour it differently.
    ASSERT_EQ(fractalRender({"--view=-2.1,0.9,-1.2,1.2", "--maxiter", "100", "--size", "64x48",
                             "-o", path("start.png")})
                  .exitCode,
              0);
    EXPECT_EQ(frame("whole", 0), readAll(path("start.png")));
    ASSERT_EQ(fractalRender({"--deep", "--location", path("target.kfr"), "--size", "64x48", "-o",
                             path("target.png")})
                  .exitCode,
              0);
    EXPECT_EQ(frame("whole", 5), readAll(path("target.png")));
}

TEST_F(FilmCommand, ARangeAloneWritesTheSameBytesAsTheWholeFilm) {
    // The whole film goes first into a folder of its own, so the range has to render its frames
    // itself and cannot find them done.
    ASSERT_EQ(film("whole").exitCode, 0);
    const Outcome range = film("part", {"--frames", "2..4"});
    ASSERT_EQ(range.exitCode, 0) << range.err.toStdString();
    // The list is exact: frames 0, 1 and 5 must not appear beside the three asked for.
    EXPECT_EQ(frameFiles("part"), QStringList({"f002.png", "f003.png", "f004.png"}));
    for (int k = 2; k <= 4; ++k)
        EXPECT_EQ(frame("part", k), frame("whole", k)) << "frame " << k;
}

// What a rerun finds in frame 1's file, given the frame and frame 2 as the first run wrote them.
struct ResumeCase {
    std::string name;
    QString format; // the frames' suffix
    // Makes the bytes to put in frame 1's file before the rerun; a case uses whichever of the two
    // pictures it needs and ignores the other.
    std::function<QByteArray(const QByteArray& frame, const QByteArray& next)> onDisk;
    // True if the rerun must leave those bytes alone, false if it must put back what the first run
    // rendered.
    bool kept;
};

// A valid picture of zero pixels in the given size and format, so that a case can be wrong in just
// one of the two. The rows lie back to back, which is why the width is passed as the stride as
// well.
QByteArray pictureOf(PictureSize size, bool png) {
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(size.width) * size.height);
    const PixelRows rows{black.data(), size.width, size.width, size.height};
    return QByteArray::fromStdString(png ? encodePng(rows) : encodeBmp(rows));
}

// The fixture is already a test class, so only the parameter interface is added to it, not
// TestWithParam, which would bring in a second testing::Test.
class FilmResume : public FilmCommand, public testing::WithParamInterface<ResumeCase> {};

// Renders a film, replaces frame 1's file with the case's bytes, removes frame 4 and runs the same
// command again. Frame 1 shows whether the file was taken as done, and frame 4 that the rerun
// still fills a real gap later in the film.
TEST_P(FilmResume, KeepsOnlyAWholePictureOfTheFilmsSizeAndFormat) {
    const ResumeCase& c = GetParam();
    QStringList arguments = filmArguments("whole");
    // Changing the suffix in the output name is what selects the format; for a png case this
    // replaces the text with itself.
    arguments.replaceInStrings("f%03d.png", "f%03d." + c.format);
    const auto frameFile = [&](int k) {
        return path(QString::asprintf("whole/f%03d.", k) + c.format);
    };
    ASSERT_EQ(fractalRender(arguments).exitCode, 0);
    // Both pictures have to be read before the files are overwritten and removed below, as they
    // are what the rerun is measured against.
    const QByteArray rendered = readAll(frameFile(1));
    const QByteArray lost = readAll(frameFile(4));
    const QByteArray found = c.onDisk(rendered, readAll(frameFile(2)));
    ASSERT_TRUE(writeFile(frameFile(1), found));
    QFile::remove(frameFile(4));
    const Outcome rerun = fractalRender(arguments);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    // A kept file holds frame 2's picture under frame 1's name, so a needless second render would
    // show as a change of its bytes.
    EXPECT_EQ(readAll(frameFile(1)), c.kept ? found : rendered);
    EXPECT_EQ(readAll(frameFile(4)), lost);
}

INSTANTIATE_TEST_SUITE_P(
    Film, FilmResume,
    testing::Values(
        // Frame 2's picture stands for a frame rendered before: whole, and so taken as done.
        ResumeCase{"AWholePngIsKept", "png", [](auto, auto next) { return next; }, true},
        ResumeCase{"AWholeBmpIsKept", "bmp", [](auto, auto next) { return next; }, true},
        ResumeCase{"AnEmptyFileIsRenderedAgain", "png", [](auto, auto) { return QByteArray(); },
                   false},
        ResumeCase{"EightBytesOfGarbageAreRenderedAgain", "png",
                   [](auto, auto) { return QByteArray("\x89PNG\r\n\x1a\n"); }, false},
        ResumeCase{"EightBytesOfGarbageInABmpAreRenderedAgain", "bmp",
                   [](auto, auto) { return QByteArray("BM\x36\x30\0\0\0\0", 8); }, false},
        ResumeCase{"ATruncatedPngIsRenderedAgain", "png",
                   [](auto frame, auto) { return frame.left(frame.size() - 1); }, false},
        ResumeCase{"ATruncatedBmpIsRenderedAgain", "bmp",
                   [](auto frame, auto) { return frame.left(frame.size() / 2); }, false},
        ResumeCase{"ADamagedPngIsRenderedAgain", "png",
                   [](QByteArray frame, auto) {
                       // Flips one bit in the middle: the length, the signature and the end stay
                       // as they were, so only a check of the content can find the damage.
                       frame[frame.size() / 2] = char(frame[frame.size() / 2] ^ 0x40);
                       return frame;
                   },
                   false},
        ResumeCase{"APngOfAnotherSizeIsRenderedAgain", "png",
                   [](auto, auto) {
                       // 48x64 and 64x48 both have 3,072 pixels, so comparing the number of pixels
                       // would not be enough; width and height must each match.
                       return pictureOf({48, 64}, true);
                   },
                   false},
        ResumeCase{"ABmpOfAnotherSizeIsRenderedAgain", "bmp",
                   [](auto, auto) {
                       return pictureOf({48, 64}, false);
                   },
                   false},
        ResumeCase{"ABmpWhereAPngBelongsIsRenderedAgain", "png",
                   [](auto, auto) {
                       // The size is right and the picture whole, so only the format found in the
                       // bytes, as against the suffix, can give it away.
                       return pictureOf({64, 48}, false);
                   },
                   false}),
    testsupport::caseName);

TEST_F(FilmCommand, FramesThatFailAreNamedAndLeaveNoFile) {
    // Nothing creates the folder "missing", so each of the three frames fails when it is saved.
    // The run still goes through them all and names them together at the end.
    const Outcome run = fractalRender(
        {"--film", "3", "--view=-1,0,-0.5,0.5", "--size", "8x8", "-o", path("missing/f%d.png")});
    // Frames that fail end the command with 1; arguments it refuses end it with 2, as FilmUsage
    // checks.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Frames failed: 0, 1, 2")) << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"target.kfr"});
}

// A billion frames: the first is written at once, with nothing done beforehand for each of the
// others. The film is stopped once frame 1 is on disk.
TEST_F(FilmCommand, AFilmOfABillionFramesStartsAtTheFirstFrame) {
    // The command does not make the output folder itself, so without this every frame would fail.
    QDir(dir.path()).mkpath("long");
    QProcess process;
    process.start(FRACTAL_RENDER, {"--film", "1000000000", "--to", path("target.kfr"), "--maxiter",
                                   "30", "--size", "8x8", "-o", path("long/f%d.png")});
    ASSERT_TRUE(process.waitForStarted(-1));
    const bool started =
        testsupport::waitForFileOrEnd(path("long/f1.png"), static_cast<pid_t>(process.processId()));
    // The film would go on for a billion frames, so the command is killed whether or not the file
    // came. The check waits until the process has ended, when its error output is complete.
    process.kill();
    process.waitForFinished(-1);
    EXPECT_TRUE(started) << process.readAllStandardError().toStdString();
}

// A billion frames split in memory a few megabytes hold, not in one job a frame: the address
// space it may take is bounded, but for the sanitizers, whose shadow memory is not.
TEST_F(FilmCommand, TheJobsOfABillionFramesFitInLittleMemory) {
    QProcess process;
#ifndef FRACTAL_SANITIZED
    // The modifier runs in the child between fork and exec, so the limit binds the command alone
    // and not the test program.
    process.setChildProcessModifier([] {
        // 512 << 20 is 536,870,912 bytes. Even two 4-byte ints for each of a billion frames would
        // take 8,000,000,000, so a list with one entry a frame cannot fit.
        constexpr rlim_t kBytes = rlim_t{512} << 20;
        const rlimit limit{kBytes, kBytes};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    process.start(FRACTAL_RENDER, {"--film", "1000000000", "--to", path("target.kfr"), "--maxiter",
                                   "100", "--size", "64x48", "--print-jobs", "3"});
    ASSERT_TRUE(process.waitForFinished(-1));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::vector<FrameRange> ranges = jobRanges(out);
    // Fatal, because the lines below index the three ranges.
    ASSERT_EQ(ranges.size(), 3u) << out.toStdString();
    EXPECT_EQ(ranges[0].first, 0);
    // Each range starts just after the one before it; with the first at 0 and the last at
    // 999999999, no frame is missed or given out twice.
    EXPECT_EQ(ranges[1].first, ranges[0].last + 1);
    EXPECT_EQ(ranges[2].first, ranges[1].last + 1);
    EXPECT_EQ(ranges[2].last, 999999999);
}

// Ten decades a frame down to a target as deep as a decimal goes: the frame before it would need
// digits 24 places finer than its size. It fails with its reason, and the target is still
// rendered after it.
TEST_F(FilmCommand, AFramePastTheDepthLimitFailsAlone) {
    const QString edge = "1e-" + QString::number(Decimal::kMaxExponent);
    // One more frame than there are steps: if the exponent were 1000, 101 frames would make 100
    // steps of ten decades each.
    const qint64 frames = Decimal::kMaxExponent / 10 + 1;
    // Only the last two frames are asked for, the one that fails first, so that the target must be
    // rendered after a failure. With E the largest exponent, the frame before it is about
    // 1e-(E-10) wide, and 24 places finer than that is E+14, past the limit.
    const QString range = QString("%1..%2").arg(frames - 2).arg(frames - 1);
    const Outcome run = fractalRender({"--film", QString::number(frames), "--frames", range,
                                       "--from=-1,1,-1,1", QString("--view=0,%1,0,%1").arg(edge),
                                       "--size", "4x4", "-o", path("f%d.png")});
    EXPECT_EQ(run.exitCode, 1);
    const QString failed = QString::number(frames - 2);
    EXPECT_TRUE(run.err.contains("Frame " + failed +
                                 ": the frame's edges need more decimal places than deep mode's "
                                 "numbers hold.\n"))
        << run.err.toStdString();
    // One failure is reported in the singular, "Frame failed", where several read "Frames failed".
    EXPECT_TRUE(run.err.contains("Frame failed: " + failed + ".")) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(path(QString("f%1.png").arg(frames - 1))));
}

// Deep frames here need a block of 393,216 bytes for their counts, which the allocator refuses,
// while the first frames, in the default mode, need no more than 196,608 at once: those are
// written, each deep frame fails on its own, and a rerun with the memory back renders just them.
// The sanitizers keep allocations of their own, so their builds have no such test.
#ifndef FRACTAL_SANITIZED
TEST_F(FilmCommand, AFrameOutOfMemoryFailsAloneAndARerunRendersIt) {
    QDir(dir.path()).mkpath("f");
    QStringList arguments = filmArguments("f");
    // 256x192 is 49,152 pixels, so the two block sizes named above are 8 and 4 bytes a pixel. At
    // the usual 64x48 neither would come near the threshold set below.
    arguments.replaceInStrings("64x48", "256x192");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only this process gets the changed environment, so the rerun below has its memory back.
    environment.insert("LD_PRELOAD", FAIL_LARGE_ALLOCATIONS);
    // The threshold lies between 196,608 and 393,216: the default mode's blocks pass and the deep
    // ones are refused.
    environment.insert("FAIL_ALLOCATIONS_FROM", "300000");
    process.setProcessEnvironment(environment);
    process.start(FRACTAL_RENDER, arguments);
    ASSERT_TRUE(process.waitForFinished(-1));
    // Told apart from the exit code because an allocation failure that nothing caught would abort
    // the process instead of returning 1.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    for (const char* line : {"Frame 3: Out of memory.\n", "Frame 4: Out of memory.\n",
                             "Frame 5: Out of memory.\n", "Frames failed: 3, 4, 5."})
        EXPECT_TRUE(err.contains(line)) << err.toStdString();
    // The frames that failed leave no file, not even an empty one, so the rerun sees them as still
    // to do.
    EXPECT_EQ(frameFiles("f"), QStringList({"f000.png", "f001.png", "f002.png"}));
    const QByteArray first = frame("f", 0);

    const Outcome rerun = fractalRender(arguments);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    EXPECT_EQ(frameFiles("f").size(), 6);
    EXPECT_EQ(frame("f", 0), first);
}
#endif

// The table is built before a test has its folder, so the arguments and messages hold the words
// TARGET and OUT, which the test replaces with real paths.
struct FilmUsageCase {
    std::string name;
    QStringList arguments;
    // Without the "fractal-render: " that the test puts in front.
    std::string firstLine;
};

class FilmUsage : public FilmCommand, public testing::WithParamInterface<FilmUsageCase> {};

TEST_P(FilmUsage, IsRefusedBeforeAnyFrame) {
    const FilmUsageCase& c = GetParam();
    QStringList arguments = c.arguments;
    arguments.replaceInStrings("TARGET", path("target.kfr"));
    // "OUT%d.png" becomes f%d.png in the test's folder, and "OUT.png" becomes f.png there.
    arguments.replaceInStrings("OUT", path("f"));
    const Outcome run = fractalRender(arguments);
    EXPECT_EQ(run.exitCode, 2);
    // Some messages quote the output name as it was given, so the expected text needs the same
    // replacement as the arguments.
    const QString firstLine = QString::fromStdString(c.firstLine).replace("OUT", path("f"));
    // Only the first line is compared; what the command prints after it is left open.
    EXPECT_EQ(run.err.section('\n', 0, 0), "fractal-render: " + firstLine);
    // The fixture's target is the only file, so the refusal came before anything was saved.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"target.kfr"});
}

INSTANTIATE_TEST_SUITE_P(
    Film, FilmUsage,
    testing::Values(
        FilmUsageCase{"FramesPastTheEnd",
                      {"--film", "6", "--to", "TARGET", "--frames", "4..6", "-o", "OUT%d.png"},
                      "Not a range A..B of the frames 0..5: 4..6"},
        FilmUsageCase{"FramesBackwards",
                      {"--film", "6", "--to", "TARGET", "--frames", "3..2", "-o", "OUT%d.png"},
                      "Not a range A..B of the frames 0..5: 3..2"},
        FilmUsageCase{"NoFrameNumberInTheName",
                      {"--film", "6", "--to", "TARGET", "-o", "OUT.png"},
                      "A film's output name needs exactly one %d or %0Nd for the frame number: "
                      "OUT.png"},
        FilmUsageCase{"TwoFrameNumbersInTheName",
                      {"--film", "6", "--to", "TARGET", "-o", "OUT%d-%04d.png"},
                      "A film's output name needs exactly one %d or %0Nd for the frame number: "
                      "OUT%d-%04d.png"},
        FilmUsageCase{"ATargetOutsideTheStart",
                      {"--film", "6", "--from", "0,1,0,1", "--to", "TARGET", "-o", "OUT%d.png"},
                      "The film's target is not a smaller view inside its start view"},
        FilmUsageCase{
            "ATargetLargerThanTheStart",
            {"--film", "6", "--from", "0,1,0,1", "--view", "-1,2,-1,2", "-o", "OUT%d.png"},
            "The film's target is not a smaller view inside its start view"},
        FilmUsageCase{"OneFrame",
                      {"--film", "1", "--to", "TARGET", "-o", "OUT%d.png"},
                      "Not a frame count of at least 2: 1"},
        FilmUsageCase{"NoTarget",
                      {"--film", "6", "-o", "OUT%d.png"},
                      "A film needs a target: give --to FILE.kfr or --view"},
        FilmUsageCase{"TwoTargets",
                      {"--film", "6", "--to", "TARGET", "--view=-1,0,-1,0", "-o", "OUT%d.png"},
                      "Give either --to or --view, not both"},
        FilmUsageCase{"FilmOptionsWithoutAFilm",
                      {"--frames", "1..2", "-o", "OUT.png"},
                      "--to, --from, --frames, --maxiter-to and --print-jobs need --film"},
        FilmUsageCase{"JobsWithoutAFilm",
                      {"--print-jobs", "2", "-o", "OUT.png"},
                      "--to, --from, --frames, --maxiter-to and --print-jobs need --film"},
        FilmUsageCase{"NoJobs",
                      {"--film", "6", "--to", "TARGET", "--print-jobs", "0", "-o", "OUT%d.png"},
                      "Not a job count of at least 1: 0"},
        FilmUsageCase{"NegativeJobs",
                      {"--film", "6", "--to", "TARGET", "--print-jobs=-2", "-o", "OUT%d.png"},
                      "Not a job count of at least 1: -2"},
        FilmUsageCase{"JobsNotANumber",
                      {"--film", "6", "--to", "TARGET", "--print-jobs", "all"},
                      "Not a job count of at least 1: all"},
        FilmUsageCase{"JobsOfANameWithoutAFrameNumber",
                      {"--film", "6", "--to", "TARGET", "--print-jobs", "2", "-o", "OUT.png"},
                      "A film's output name needs exactly one %d or %0Nd for the frame number: "
                      "OUT.png"},
        FilmUsageCase{"ADragInAFilm",
                      {"--film", "6", "--to", "TARGET", "--zoom", "1,1,9,9", "-o", "OUT%d.png"},
                      "--zoom, --location, --print-view, --print-location and --verify do not "
                      "apply to a film"}),
    testsupport::caseName);

struct JobsCase {
    std::string name;
    QStringList more;
    // The number of jobs asked for, which may be more than there are frames.
    int jobs;
    int first; // the frames the ranges cover
    int last;
    // The ranges expected: one for each job, but no more than there are frames. 40 jobs for 6
    // frames give 6 lines, and 2 jobs for the frames 3..3 give one.
    int lines;
};

class FilmJobs : public FilmCommand, public testing::WithParamInterface<JobsCase> {};

TEST_P(FilmJobs, CoverTheFramesInOrderWithoutGapsAndWriteNothing) {
    const JobsCase& c = GetParam();
    const Outcome run =
        fractalRender(QStringList{"--film", "6", "--to", path("target.kfr"), "--maxiter", "100",
                                  "--size", "64x48", "--print-jobs", QString::number(c.jobs)} +
                      c.more);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<FrameRange> ranges = jobRanges(run.out);
    ASSERT_EQ(static_cast<int>(ranges.size()), c.lines) << run.out.toStdString();
    // The frame the following range must start with. For 0..2 and 3..5 it goes from 0 to 3 to 6,
    // and 6 is one past the last frame, as the check after the loop wants.
    int next = c.first;
    for (const FrameRange& range : ranges) {
        EXPECT_EQ(range.first, next) << run.out.toStdString();
        // Without this an empty range would go unnoticed: in 0..2, 3..2, 3..5 each one starts
        // where the one before it ended.
        EXPECT_LE(range.first, range.last) << run.out.toStdString();
        next = range.last + 1;
    }
    EXPECT_EQ(next, c.last + 1) << run.out.toStdString();
    // Folders are listed too, so making the folder "f" of the output name would also fail:
    // printing the jobs must leave no trace on disk.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"target.kfr"});
}

INSTANTIATE_TEST_SUITE_P(
    Film, FilmJobs,
    testing::Values(JobsCase{"OneJobIsTheWholeFilm", {"-o", "f/f%03d.png"}, 1, 0, 5, 1},
                    JobsCase{"TwoJobs", {"-o", "f/f%03d.png"}, 2, 0, 5, 2},
                    JobsCase{"AJobAFrame", {"-o", "f/f%03d.png"}, 6, 0, 5, 6},
                    JobsCase{"MoreJobsThanFrames", {"-o", "f/f%03d.png"}, 40, 0, 5, 6},
                    JobsCase{"OnlyTheFramesAsked", {"--frames", "1..4"}, 3, 1, 4, 3},
                    JobsCase{"OneFrameAsked", {"--frames", "3..3"}, 2, 3, 3, 1},
                    JobsCase{"EveryFrameDeep", {"--deep"}, 4, 0, 5, 4}),
    testsupport::caseName);

// Twelve frames, the last five past the doubles: the shallow frames are cheap, so the first job
// takes more than an equal count of them, and a deep job fewer (the first deep frame, whose
// differences are the widest, costs about as much as the deeper ones together).
TEST_F(FilmCommand, DeepFramesAreSpreadOverMoreJobsThanShallowOnes) {
    const Outcome run = fractalRender({"--film", "12", "--to", path("target.kfr"), "--maxiter",
                                       "100", "--size", "64x48", "--print-jobs", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<FrameRange> ranges = jobRanges(run.out);
    ASSERT_EQ(ranges.size(), 3u) << run.out.toStdString();
    // An equal split of 12 frames over 3 jobs would be 4 each, so the first job must hold at least
    // 5.
    EXPECT_GT(ranges[0].frames(), 4) << run.out.toStdString();
    // Which of the two later jobs is the short one is left open; the smaller of them must have at
    // most 3 frames.
    EXPECT_LT(std::min(ranges[1].frames(), ranges[2].frames()), 4) << run.out.toStdString();
}
