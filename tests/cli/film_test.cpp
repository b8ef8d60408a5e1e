/*
 * Checks the film mode of the fractal-render program, which renders a numbered series of pictures
 * from a start view to a target. Each test runs the program in a temporary directory holding a
 * location file, then looks at the exit code, the messages and the frames written. Frames are
 * compared byte for byte with single pictures or with those of another run. The job tests only
 * read the printed frame ranges.
 */
#include "tests/support/files.h"
#include "tests/support/table_cases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The result of one run; exitCode is -1 when the program crashed.
struct Outcome {
    int exitCode;
    QString err;
    QString out;
};

// Blocks until the program ends, for at most two minutes.
Outcome fractalRender(const QStringList& arguments) {
    QProcess process;
    process.start(FRACTAL_RENDER, arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError()),
            QString::fromUtf8(process.readAllStandardOutput())};
}

// A run of frames with both ends included, so 2..4 holds three frames.
struct FrameRange {
    int first;
    int last;
    int frames() const { return last - first + 1; }
};

// The lines --print-jobs printed, each A..B; a line that is not one fails the test.
std::vector<FrameRange> jobRanges(const QString& out) {
    std::vector<FrameRange> ranges;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList ends = line.split("..");
        bool firstRead = false;
        bool lastRead = false;
        // value gives an empty string for a part that is absent, and toInt then reports failure,
        // so a malformed line is recorded as a test failure without reading outside the list.
        ranges.push_back({ends.value(0).toInt(&firstRead), ends.value(1).toInt(&lastRead)});
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns the ranges.
        EXPECT_TRUE(ends.size() == 2 && firstRead && lastRead) << line.toStdString();
    }
    return ranges;
}

// Six frames at 64x48 from the preset to 1e20: the first four in the default mode, the last two
// past the doubles.
class FilmCommand : public testing::Test {
  protected:
    QTemporaryDir dir;

    // Writes the target that most tests pass to --to. It is the single file in the directory at
    // first, which lets tests that expect no output compare the listing with this one name.
    void SetUp() override {
        writeFile(path("target.kfr"), "Re: -0.743643887037158704752191506114774\n"
                                      "Im: 0.131825904205311970493132056385139\n"
                                      "Zoom: 1e20\nIterations: 2000\n");
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Creates the folder before naming it, because the program does not: a missing folder makes
    // its frames fail. Frame 4 in the folder whole becomes whole/f004.png.
    QStringList filmArguments(const QString& folder) const {
        QDir(dir.path()).mkpath(folder);
        return {"--film", "6",     "--to", path("target.kfr"),         "--maxiter", "100",
                "--size", "64x48", "-o",   path(folder + "/f%03d.png")};
    }

    // The extra options follow the common ones, so a test can narrow the film without repeating
    // them.
    Outcome film(const QString& folder, const QStringList& more = {}) const {
        return fractalRender(filmArguments(folder) + more);
    }

    // Pads the number to three digits to match the %03d in the output name.
    QByteArray frame(const QString& folder, int k) const {
        return readAll(path(QString("%1/f%2.png").arg(folder).arg(k, 3, 10, QChar('0'))));
    }

    // Sorted by name, which is also frame order thanks to the padded numbers.
    QStringList frameFiles(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }
};

} // namespace

// Both ends of the film are rendered again as single pictures and must match exactly. The start is
// given as explicit bounds. The end is taken from the location file with --deep, since 1e20 is
// past what doubles resolve.
TEST_F(FilmCommand, TheFirstFrameIsTheStartViewAndTheLastTheLocation) {
    const Outcome run = film("whole");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(frameFiles("whole"), QStringList({"f000.png", "f001.png", "f002.png", "f003.png",
                                                "f004.png", "f005.png"}));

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

// Frames 2 to 4 cross from the default mode into the deep one. Their bytes must not depend on
// which other frames the run includes, or a film split into ranges would not fit together.
TEST_F(FilmCommand, ARangeAloneWritesTheSameBytesAsTheWholeFilm) {
    ASSERT_EQ(film("whole").exitCode, 0);
    const Outcome range = film("part", {"--frames", "2..4"});
    ASSERT_EQ(range.exitCode, 0) << range.err.toStdString();
    EXPECT_EQ(frameFiles("part"), QStringList({"f002.png", "f003.png", "f004.png"}));
    for (int k = 2; k <= 4; ++k)
        EXPECT_EQ(frame("part", k), frame("whole", k)) << "frame " << k;
}

// A frame counts as done when its file exists, whatever it contains: the text put into frame 1
// survives the second run. Frame 4 is deleted and must come back with the bytes it had.
TEST_F(FilmCommand, ARerunKeepsTheFramesOnDiskAndRendersTheMissingOnes) {
    ASSERT_EQ(film("whole").exitCode, 0);
    const QByteArray lost = frame("whole", 4);
    writeFile(path("whole/f001.png"), "kept as it is");
    QFile::remove(path("whole/f004.png"));
    const Outcome rerun = film("whole");
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    EXPECT_EQ(frame("whole", 1), "kept as it is");
    EXPECT_EQ(frame("whole", 4), lost);
}

// The folder in the output name does not exist, so no frame can be saved. All three numbers appear
// in the message, which shows that the run goes on after the first failure, and the folder is not
// created on the way.
TEST_F(FilmCommand, FramesThatFailAreNamedAndLeaveNoFile) {
    const Outcome run = fractalRender(
        {"--film", "3", "--view=-1,0,-0.5,0.5", "--size", "8x8", "-o", path("missing/f%d.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Frames failed: 0, 1, 2")) << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"target.kfr"});
}

// One film command line that must be refused. TARGET and OUT are placeholders, because the cases
// are built before the test has its temporary directory. firstLine leaves out the program name,
// which the test adds.
struct FilmUsageCase {
    std::string name;
    QStringList arguments;
    std::string firstLine;
};

class FilmUsage : public FilmCommand, public testing::WithParamInterface<FilmUsageCase> {};

// Fills in the placeholders in the arguments and in the expected message, since some messages
// quote the output name. The listing at the end shows that the command was refused before it wrote
// a frame.
TEST_P(FilmUsage, IsRefusedBeforeAnyFrame) {
    const FilmUsageCase& c = GetParam();
    QStringList arguments = c.arguments;
    arguments.replaceInStrings("TARGET", path("target.kfr"));
    arguments.replaceInStrings("OUT", path("f"));
    const Outcome run = fractalRender(arguments);
    EXPECT_EQ(run.exitCode, 2);
    const QString firstLine = QString::fromStdString(c.firstLine).replace("OUT", path("f"));
    EXPECT_EQ(run.err.section('\n', 0, 0), "fractal-render: " + firstLine);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"target.kfr"});
}

// Frames count from 0, so a film of six has 0..5 and the range 4..6 runs one too far. With the
// start view 0,1,0,1 the target of the location file lies outside, as its real part is about
// -0.74, and the view -1,2,-1,2 is three units wide against one. The output name must hold the
// frame number exactly once: none would make the frames overwrite each other. JobsNotANumber has
// no output name, and the job count is still what gets reported.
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

// One request for job ranges. lines is kept apart from jobs because there are never more ranges
// than frames.
struct JobsCase {
    std::string name;
    QStringList more;
    int jobs;
    int first; // the frames the ranges cover
    int last;
    int lines;
};

class FilmJobs : public FilmCommand, public testing::WithParamInterface<JobsCase> {};

// Walks through the ranges with next as the frame that must come first in the following one. For
// 0..3 and 4..5 it goes from 0 to 4 to 6, which is one past the last frame, so a gap, an overlap
// or a missing end would show. Each range must also hold at least one frame.
TEST_P(FilmJobs, CoverTheFramesInOrderWithoutGapsAndWriteNothing) {
    const JobsCase& c = GetParam();
    const Outcome run =
        fractalRender(QStringList{"--film", "6", "--to", path("target.kfr"), "--maxiter", "100",
                                  "--size", "64x48", "--print-jobs", QString::number(c.jobs)} +
                      c.more);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<FrameRange> ranges = jobRanges(run.out);
    // Asserted before the walk, so a wrong number of lines is reported as such.
    ASSERT_EQ(static_cast<int>(ranges.size()), c.lines) << run.out.toStdString();
    int next = c.first;
    for (const FrameRange& range : ranges) {
        EXPECT_EQ(range.first, next) << run.out.toStdString();
        EXPECT_LE(range.first, range.last) << run.out.toStdString();
        next = range.last + 1;
    }
    EXPECT_EQ(next, c.last + 1) << run.out.toStdString();
    // AllEntries lists folders as well as files, so a folder created here would fail the test too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"target.kfr"});
}

// The number of lines is the smaller of jobs and frames: 40 jobs for six frames print 6 lines, and
// 2 jobs for the range 3..3 print 1. A range given with --frames moves both ends, so 1..4 starts
// at 1. The cases without -o show that printing jobs needs no output name.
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
    // No --frames and no -o: the whole film is divided, and nothing is rendered.
    const Outcome run = fractalRender({"--film", "12", "--to", path("target.kfr"), "--maxiter",
                                       "100", "--size", "64x48", "--print-jobs", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<FrameRange> ranges = jobRanges(run.out);
    // Asserted because the next lines index three ranges.
    ASSERT_EQ(ranges.size(), 3u) << run.out.toStdString();
    // An equal share would be 12 / 3 = 4 frames. A split such as 7, 1 and 4 passes, while 4, 4 and
    // 4 would mean that cost was ignored. Only the smaller of the last two is held below 4, since
    // one job may collect several of the cheaper deep frames.
    EXPECT_GT(ranges[0].frames(), 4) << run.out.toStdString();
    EXPECT_LT(std::min(ranges[1].frames(), ranges[2].frames()), 4) << run.out.toStdString();
}
