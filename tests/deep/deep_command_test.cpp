/*
 * Runs the built renderer as a separate process with deep-zoom arguments and checks what a user
 * would see: exit code, standard output, error text and the files written. Each test gets a
 * scratch folder of its own, writes its input files there, and gets an Outcome back from run(),
 * which goes through the shell. Many tests are round trips: what one run prints is saved and given
 * to the next, which must print or draw the same bytes. Two tables of cases cover wrong usage and
 * extreme numbers, and two tests put the renderer under an address-space limit.
 */
#include "tests/support/public_locations.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// What one run leaves behind. exitCode is -1 when the shell did not end by a normal exit, so it
// cannot be mistaken for a code the command returned.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Binary mode keeps carriage returns and zero bytes as they are, which the byte-for-byte
// comparisons need. A file that cannot be opened reads as an empty string, so two missing files
// would compare equal; the tests assert exit code 0 before they compare two pictures.
std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class DeepCommand : public testing::Test {
  protected:
    // The process id keeps parallel test processes apart, and the test name keeps the tests of one
    // process apart. The name of a parameterised test holds a slash, as in
    // NameWhatIsWrong/ViewNotDecimal, so the path is then two folders deep.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("deep_command_" + std::to_string(::getpid()) + "_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());

    // create_directories makes the parent folder too, which the slash in a parameterised test's
    // name calls for.
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path path(const std::string& name) const { return dir / name; }

    // The arguments are single-quoted for the shell; none of ours holds a quote.
    Outcome run(const std::string& arguments, const std::string& wrapper = "") const {
        const std::filesystem::path err = path("stderr.txt");
        // Standard output goes to the pipe and standard error to a file, so the two never mix and
        // each can be compared whole. The wrapper stands directly before the program and must end
        // with a space of its own. The redirection empties stderr.txt at each run, so an Outcome
        // holds its own copy of the text.
        const std::string command =
            wrapper + FRACTAL_RENDER + " " + arguments + " 2>'" + err.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        std::array<char, 4096> buffer;
        // Reads until fread gives 0, at the end of the output. The pipe must be drained before
        // pclose, since a child with more to print than the pipe holds would otherwise never
        // finish writing. Appending by length keeps zero bytes.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            out.append(buffer.data(), n);
        // pclose waits for the child, so stderr.txt is complete when it is read below. It returns
        // a wait status, not the exit code, hence the macros.
        const int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, readText(err)};
    }

    // Replaces an existing file of that name. The temporary stream is closed at the end of the
    // statement, so the text is on disk before the next run() starts.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
};

// A deep PNG carries its location as the peers keep it, and --location reads it back from the
// picture as from the .kfr file. The default mode's PNG stays without it.
TEST_F(DeepCommand, APngPictureCarriesItsLocation) {
    // The two y bounds differ only far beyond the sixteen or so digits a double keeps; read as
    // doubles, both would be 1 and the picture would have no height.
    const std::string view = " --size 64x48 --maxiter 2000 --view "
                             "5e-101,5.5e-100,1,1."
                             "000000000000000000000000000000000000000000000000000000000000000000000"
                             "0000000000000000000000"
                             "0000000004";
    const Outcome first = run("--deep --print-location -o '" + path("a.png").string() + "'" + view);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // In a PNG the chunk type tEXt is followed at once by the keyword, a zero byte and the text.
    // The zero byte is added as a one-character std::string because inside a literal it would end
    // the string early. The text must be exactly what --print-location printed in the same run.
    EXPECT_NE(readText(path("a.png")).find("tEXtComment" + std::string(1, '\0') + first.out),
              std::string::npos);
    write("a.kfr", first.out);
    // Neither --view nor --maxiter is given here, so both must come out of the picture's text.
    // Equal output shows that the centre, the zoom and the 2000 iterations all survived.
    const Outcome again = run("--deep --size 64x48 --print-location --location '" +
                              path("a.png").string() + "' -o '" + path("b.png").string() + "'");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    ASSERT_EQ(run("--deep --size 64x48 --location '" + path("a.kfr").string() + "' -o '" +
                  path("c.png").string() + "'")
                  .exitCode,
              0);
    // The whole files are compared, so the pixels and the embedded text agree whether the location
    // came from the picture or from the .kfr file.
    EXPECT_EQ(readText(path("b.png")), readText(path("c.png")));

    ASSERT_EQ(run("--size 64x48 -o '" + path("plain.png").string() + "'").exitCode, 0);
    EXPECT_EQ(readText(path("plain.png")).find("tEXt"), std::string::npos);
    // plain.png is a valid picture without a location, so the run has to fail on the missing text
    // and not on the file format.
    const Outcome none = run("--deep --location '" + path("plain.png").string() + "' -o x.png");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "fractal-render: No location in the picture's Comment text: " +
                            path("plain.png").string() + ".\n");
}

TEST_F(DeepCommand, ADragChainPrintsExactDecimalsThatReadBackByteForByte) {
    // Sixty rectangles, each dragged inside the view the one before left. The corners vary with k,
    // from 3 to 9 on the left and from 401 to 411 on the right, so the steps are not all alike.
    std::string drags;
    for (int k = 0; k < 60; ++k)
        drags +=
            " --zoom " + std::to_string(3 + k % 7) + ",5," + std::to_string(401 + k % 11) + ",317";
    const Outcome first = run("--deep --print-view" + drags);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The line end is cut off so that the printed view can go back in as one quoted argument. The
    // second run has no --zoom: the same output means that the decimals alone hold the result of
    // all the drags.
    const std::string printed = first.out.substr(0, first.out.find('\n'));
    const Outcome again = run("--deep --print-view --view '" + printed + "'");
    EXPECT_EQ(again.out, first.out);
    EXPECT_GT(printed.size(), 400u); // sixty drags of three digits each, none lost
}

TEST_F(DeepCommand, ALocationPrintsBackByteForByte) {
    // Only the form changes on the way through: 3.5E120 comes out with a small e, and the
    // ColorMethod line is accepted but not printed. The digits of the centre must come back
    // unrounded.
    write("place.kfr", "Re: -0.04947002906310409375169222672735361187457124882248793181\r\n"
                       "Im: -0.674787575844675364011392053130597656334770682240348069\r\n"
                       "Zoom: 3.5E120\r\nIterations: 12345\r\nColorMethod: 7\r\n");
    const Outcome first =
        run("--deep --size 64x48 --print-location --location '" + path("place.kfr").string() + "'");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Re: -0.04947002906310409375169222672735361187457124882248793181\r\n"
                         "Im: -0.674787575844675364011392053130597656334770682240348069\r\n"
                         "Zoom: 3.5e120\r\nIterations: 12345\r\n");
    // The printed text is already in the program's own form, so a second pass must change nothing.
    write("again.kfr", first.out);
    EXPECT_EQ(
        run("--deep --size 64x48 --print-location --location '" + path("again.kfr").string() + "'")
            .out,
        first.out);
    // --maxiter wins over the file's Iterations line. The output has to end with that line, so it
    // also shows that no Ratio line follows for a view in the picture's proportion.
    const std::string withMaxIter = run("--deep --size 64x48 --maxiter 77 --print-location "
                                        "--location '" +
                                        path("again.kfr").string() + "'")
                                        .out;
    EXPECT_TRUE(withMaxIter.ends_with("\r\nIterations: 77\r\n")) << withMaxIter;
}

// A view out of the picture's proportion prints the Ratio that gives it back, and a location's
// Ratio prints back as read.
TEST_F(DeepCommand, AStretchedViewPrintsItsRatioAndReadsBack) {
    const Outcome printed = run("--deep --view 0,1,0,1 --size 64x48 --print-location");
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    // The view is 1 high and Zoom is 4 divided by the height, so 4 / 1 = 4. At 64x48 a view of
    // that height would be 4/3 wide in proportion; this one is 1 wide, so a Ratio line is needed
    // to give it back.
    EXPECT_EQ(printed.out, "Re: 0.5\r\nIm: 0.5\r\nZoom: 4\r\nIterations: 30\r\nRatio: 480\r\n");
    write("stretched.kfr", printed.out);
    // The quote opened before the path is left open here; each use below closes it before adding
    // its own option.
    const std::string place = "--deep --size 64x48 --location '" + path("stretched.kfr").string();
    EXPECT_EQ(run(place + "' --print-view").out, "0,1,0,1\n");
    EXPECT_EQ(run(place + "' --print-location").out, printed.out);
}

// A rotated location is refused, naming the file and the line, and nothing is written; with
// --ignore-unsupported it draws what the same location without the line draws.
TEST_F(DeepCommand, AnUnsupportedLineIsRefusedUnlessIgnored) {
    // Four lines, so the RotateAngle line added to the second file is the fifth, the number the
    // error message must give.
    const std::string place = "Re: -0.75\r\nIm: 0.1\r\nZoom: 1e10\r\nIterations: 300\r\n";
    write("plain.kfr", place);
    write("rotated.kfr", place + "RotateAngle: 45\r\n");
    const std::string render = "--deep --size 16x12 --location '";
    const Outcome refused =
        run(render + path("rotated.kfr").string() + "' -o '" + path("r.bmp").string() + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "fractal-render: Location file " + path("rotated.kfr").string() +
                               ": line 5, RotateAngle: 45 asks for a rotation Fractal does not "
                               "draw (only 0)\n");
    EXPECT_FALSE(std::filesystem::exists(path("r.bmp")));
    // The same file and the same output path as in the refused run, so the flag alone makes the
    // difference.
    ASSERT_EQ(run(render + path("rotated.kfr").string() + "' --ignore-unsupported -o '" +
                  path("r.bmp").string() + "'")
                  .exitCode,
              0);
    ASSERT_EQ(
        run(render + path("plain.kfr").string() + "' -o '" + path("p.bmp").string() + "'").exitCode,
        0);
    EXPECT_EQ(readText(path("r.bmp")), readText(path("p.bmp")));
}

// --print-location=f3 prints a Fraktaler 3 parameter file, which --location reads back to the
// same text and the same picture as the .kfr of the view.
TEST_F(DeepCommand, AFraktaler3FilePrintsAndReadsBackByteForByte) {
    const std::string view = " --size 16x12 --maxiter 500 --view -0.7500001,-0.75,0.1,0.10000008";
    const Outcome f3 = run("--deep --print-location=f3" + view);
    ASSERT_EQ(f3.exitCode, 0) << f3.err;
    // Only the first key is compared, its 16 characters with the equals sign and spaces. The rest
    // is checked by the round trip below, not against a fixed text.
    EXPECT_EQ(f3.out.substr(0, 16), "location.real = ");
    write("a.f3.toml", f3.out);
    // The same view in the other format. No --maxiter is passed when the files are read back, so
    // both must carry the 500 iterations for the two pictures to match.
    write("a.kfr", run("--deep --print-location" + view).out);
    const std::string from = "--deep --size 16x12 --location '";
    EXPECT_EQ(run(from + path("a.f3.toml").string() + "' --print-location=f3").out, f3.out);
    ASSERT_EQ(
        run(from + path("a.f3.toml").string() + "' -o '" + path("t.bmp").string() + "'").exitCode,
        0);
    ASSERT_EQ(run(from + path("a.kfr").string() + "' -o '" + path("k.bmp").string() + "'").exitCode,
              0);
    EXPECT_EQ(readText(path("t.bmp")), readText(path("k.bmp")));
}

TEST_F(DeepCommand, VerifyReportsEveryPixelAgreeingAndWritesThePicture) {
    // 40 of the picture's 48 x 32 = 1536 pixels are checked. The view is a tiny window around z =
    // i, with bounds that a double could not tell from 1.
    const Outcome outcome =
        run("--deep --type julia --jx 0 --jy 1 --maxiter 3000 --size 48x32 --verify 40 --view "
            "-1e-60,1e-60,0.99999999999999999999999999999999999999999999999999999999999,"
            "1.00000000000000000000000000000000000000000000000000000000000001 -o '" +
            path("deep.bmp").string() + "'");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The comparison stops at the opening bracket, 42 characters in, because what follows is not
    // fixed by the test. With one-digit counts, as in the tests below, the same piece has 41.
    EXPECT_EQ(outcome.out.substr(0, 42), "verify: 40 agree, 0 disagree, 0 unproven (");
    EXPECT_TRUE(std::filesystem::exists(path("deep.bmp")));
}

// The first pixel of a 32-bit BMP as 0xRRGGBB.
std::uint32_t firstPixel(const std::string& bmp) {
    // Plain char may be signed, and a byte such as 0xFF would then widen to -1 and spoil the
    // shifts. at() throws on a file that is too short, which fails the test instead of reading
    // past the end.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bmp.at(at)); };
    // Bytes 10 to 13 of a BMP give the offset of the pixel data, lowest byte first: 36 00 00 00 in
    // hex is 54.
    const std::size_t data = byte(10) | byte(11) << 8 | byte(12) << 16 | byte(13) << 24;
    // The file stores blue, green, red. The first stored pixel need not be the top left one, which
    // makes no difference here because the callers draw a single pixel.
    return byte(data + 2) << 16 | byte(data + 1) << 8 | byte(data);
}

// c = -2 + 10^-400 i, |c|^2 = 4 + 10^-800: the first step escapes, and the check agrees.
TEST_F(DeepCommand, APointJustPastTheBoundEscapesAtOnce) {
    const Outcome outcome = run("--deep --maxiter 1000 --view -2,-1.99999999999999999999,1e-400,"
                                "1e-20 --size 1x1 --verify 1 -o '" +
                                path("a.bmp").string() + "'");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, 41), "verify: 1 agree, 0 disagree, 0 unproven (");
    // 65535 is 0x00FFFF with red in the lowest byte, so red and green are full and blue is 0,
    // which reads 0xFFFF00 in the order firstPixel gives.
    EXPECT_EQ(firstPixel(readText(path("a.bmp"))), 0xFFFF00u); // count 0: 65535
}

// Inside the cardioid at the largest MaxIter: no orbit of 2^31 steps is made, or estimated, and
// the pixel has the colour of count 2^31, round(-65535 / (2^31 - 1)) = 0.
TEST_F(DeepCommand, APictureInsideTheCardioidAtTheLargestMaxIterAnswersAtOnce) {
    // The single pixel is c = 0, the lower corner of the view. Its orbit stays at 0, so the answer
    // needs none of the 2147483647 steps.
    const Outcome outcome = run("--deep --maxiter 2147483647 --view 0,1e-3,0,1e-3 --size 1x1 "
                                "--verify 1 -o '" +
                                path("c.bmp").string() + "'");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, 41), "verify: 1 agree, 0 disagree, 0 unproven (");
    EXPECT_EQ(firstPixel(readText(path("c.bmp"))), 0x000000u);
}

// c = -2 + 10^-30000 + 10^-30000 i, which nothing decides within the cap (see ball_iteration_test):
// the picture is written, the pixel blue, and the command says so and exits 3.
TEST_F(DeepCommand, UnprovenPixelsAreNamedAndExitThree) {
    // 1.99...9 with 30000 nines falls short of 2 by exactly 10^-30000, which gives the real part
    // -2 + 10^-30000.
    const std::string xmin = "-1." + std::string(30000, '9');
    const Outcome outcome =
        run("--deep --maxiter 100 --view " + xmin +
            ",-1.99999999999999999999,1e-30000,1e-20 --size 1x1 --verify 1 -o '" +
            path("u.bmp").string() + "'");
    // 3 is neither success nor one of the error codes 1 and 2 seen elsewhere, so a caller can tell
    // a finished picture with an undecided pixel from a failed run.
    EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, 41), "verify: 0 agree, 0 disagree, 1 unproven (");
    EXPECT_NE(outcome.err.find("1 pixel unproven"), std::string::npos) << outcome.err;
    EXPECT_EQ(firstPixel(readText(path("u.bmp"))), 0x0000FFu);
}

// The double-double table, built on a worker when the first pixel needs it, does not fit: the
// worker's exception ends the command as any error does. The address sanitizer reserves more
// address space than the limit allows.
#ifndef __SANITIZE_ADDRESS__
TEST_F(DeepCommand, OutOfMemoryOnAWorkerEndsWithTheMessageAndKeepsTheOldPicture) {
    write("1e50.kfr", testsupport::kfrText(testsupport::kPublicLocations[0]));
    write("deep.bmp", "an older picture");
    // --allow-memory lets the render start although memory is short, so it is an allocation that
    // fails and not the check made beforehand. The limit is 100 << 20 = 104857600 bytes, and
    // prlimit sets it for the renderer alone, not for the shell or this test.
    const Outcome outcome =
        run("--deep --allow-memory --size 256x144 --threads 2 --location '" +
                path("1e50.kfr").string() + "' -o '" + path("deep.bmp").string() + "'",
            "prlimit --as=" + std::to_string(100 << 20) + " ");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "fractal-render: Out of memory.\n");
    // The output path already held a file. It must be unchanged, so a failed render may not open
    // or empty its target early.
    EXPECT_EQ(readText(path("deep.bmp")), "an older picture");
}
#endif

// name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores. message need only occur somewhere in the error text.
struct UsageCase {
    const char* name;
    const char* arguments;
    int exitCode;
    const char* message;
};

class DeepCommandErrors : public DeepCommand, public testing::WithParamInterface<UsageCase> {};

TEST_P(DeepCommandErrors, NameWhatIsWrong) {
    // The file has a centre and a zoom but no Im line. It is written for each case, so a case with
    // FILE fails for its own reason and not because the file is absent.
    write("noim.kfr", "Re: 0.25\nZoom: 10\n");
    std::string arguments = GetParam().arguments;
    // Only the first FILE is replaced, so a case can name the file once.
    if (const auto at = arguments.find("FILE"); at != std::string::npos)
        arguments.replace(at, 4, path("noim.kfr").string());
    const Outcome outcome = run(arguments + " -o '" + path("never.bmp").string() + "'");
    EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
    EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
    // A refused command must leave no picture behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path("never.bmp")));
}

// In this table the code is 2 when the command line itself is wrong and 1 when the arguments are
// fine but the file they name is not.
INSTANTIATE_TEST_SUITE_P(
    Deep, DeepCommandErrors,
    testing::Values(UsageCase{"ViewNotDecimal", "--deep --view 0,1,0,1x", 2,
                              "Not a view xmin,xmax,ymin,ymax: 0,1,0,1x"},
                    UsageCase{"ViewReversed", "--deep --view 1,0,0,1", 2,
                              "Not a view with xmin <= xmax and ymin <= ymax: 1,0,0,1"},
                    UsageCase{"OriginNotDecimal", "--deep --jy 0x1", 2,
                              "Not a decimal for --jy: 0x1"},
                    UsageCase{"VerifyNotACount", "--deep --verify -3", 2, "Not a pixel count: -3"},
                    UsageCase{"LocationWithoutDeep", "--location FILE", 2, "need --deep"},
                    UsageCase{"LocationWithoutIm", "--deep --location FILE", 1, "has no Im: line"},
                    UsageCase{"UnknownLocationFormat", "--deep --print-location=xaos", 2,
                              "Not a location format (kfr or f3): xaos"},
                    UsageCase{"FormatOnlyAfterEquals", "--deep --print-location f3", 2,
                              "Unexpected argument: f3"},
                    UsageCase{"IgnoreWithoutALocation", "--deep --ignore-unsupported", 2,
                              "--ignore-unsupported needs --location or --to"}),
    [](const auto& info) { return std::string(info.param.name); });

// Input an attacker or a careless hand would give: each is answered at once, with what is wrong
// and the limit it passes, or read as it should be; none hangs, none is "not a number".
struct HostileCase {
    const char* name;
    // A function and not a string, so a text of ten million characters is built only while its own
    // test runs. The lambdas in the table capture nothing, which lets them convert to this
    // pointer.
    std::string (*location)(); // the text of place.kfr, or nothing
    const char* arguments;     // PLACE stands for place.kfr, DIR for the test's folder
    int exitCode;
    std::string expected; // a piece of the standard output when exitCode is 0, else of the error
};

// The digits run 1 to 9 over and over, so the start of the output is known: 0.123456789123 and so
// on. A text this long has to go through a file, since Linux would not take it as one command-line
// argument.
std::string millionDigitCentre() {
    std::string re = "Re: -0.";
    for (int k = 0; k < 999991; ++k)
        re += static_cast<char>('1' + k % 9);
    return re + "\nIm: 0.1\nZoom: 1e20\n";
}

class DeepCommandHostile : public DeepCommand, public testing::WithParamInterface<HostileCase> {};

TEST_P(DeepCommandHostile, IsAnsweredAtOnceAndSaysWhatIsWrong) {
    const HostileCase& c = GetParam();
    // Cases with a null location give all they need on the command line, and no file is made for
    // them.
    if (c.location)
        write("place.kfr", c.location());
    std::string arguments = c.arguments;
    // The value is quoted but the text after it is not: DIR/f%d.bmp becomes the quoted folder
    // followed by /f%d.bmp, which the shell joins into one word. Each key is replaced once.
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"PLACE", path("place.kfr")}, {"DIR", dir.string()}})
        if (const auto at = arguments.find(key); at != std::string::npos)
            arguments.replace(at, key.size(), "'" + value + "'");
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    const std::string& text = c.exitCode == 0 ? outcome.out : outcome.err;
    // The output may hold a million digits, so a failure shows only the first 500 characters.
    EXPECT_NE(text.find(c.expected), std::string::npos) << text.substr(0, 500);
}

// Many cases come in pairs on either side of a limit. Zoom 1e999990 gives a height of 4e-999990,
// printed as -2e-999990 to 2e-999990, while 3e999990 is refused because dividing by 3 needs ever
// finer digits. The memory figures can be checked too: 2162705 MiB over 2^31 steps is about 1056
// bytes a step, and 8796093022208 MiB is 2^63 bytes.
INSTANTIATE_TEST_SUITE_P(
    Deep, DeepCommandHostile,
    testing::Values(
        HostileCase{"MillionDigitCentre", millionDigitCentre,
                    "--deep --size 8x8 --print-location --location PLACE", 0,
                    "Re: -0.123456789123"},
        HostileCase{"TenMillionTrailingZeros",
                    [] { return "Re: 0.3" + std::string(10000000, '0') + "\nIm: 0\nZoom: 2\n"; },
                    "--deep --size 8x8 --print-location --location PLACE", 0, "Re: 0.3\r\n"},
        HostileCase{"ZoomPastTheLimit",
                    [] { return std::string("Re: 0\nIm: 0\nZoom: 1e1000000\n"); },
                    "--deep --location PLACE --print-location", 1,
                    "the Zoom: line is too large (limit: below 1e1000000)"},
        HostileCase{"ZoomWhoseViewPassesTheLimit",
                    [] { return std::string("Re: 0\nIm: 0\nZoom: 3e999990\n"); },
                    "--deep --location PLACE --print-view", 1,
                    "the view is too deep: its numbers would need digits below 1e-1000000"},
        HostileCase{"ZoomNearTheLimitPrintsItsView",
                    [] { return std::string("Re: 0\nIm: 0\nZoom: 1e999990\n"); },
                    "--deep --location PLACE --print-view", 0,
                    "-2.5e-999990,2.5e-999990,-2e-999990,2e-999990\n"},
        HostileCase{"NinesJustBelowTheLimit", nullptr, "--deep --view 0,9e999999,0,1 --print-view",
                    0, "0,9e999999,0,1\n"},
        HostileCase{"ViewFinerThanTheLimit", nullptr,
                    "--deep --view 0,1.5e-1000000,0,1 --print-view", 2,
                    "A number of --view has digits too fine (limit: none below 1e-1000000)"},
        HostileCase{"ZoomPastTheLimitByDrags", nullptr,
                    "--deep --view 0,1e-999999,0,1e-999999 --zoom 0,0,1,1 --print-view", 1,
                    "the view is too deep"},
        HostileCase{"LocationIsAFolder", nullptr, "--deep --location DIR --print-location", 1,
                    ": Is a directory"},
        HostileCase{"IterationsTooLarge",
                    [] { return std::string("Re: 0\nIm: 0\nZoom: 1\nIterations: 1e19\n"); },
                    "--deep --location PLACE --print-location", 1,
                    "the Iterations: line is too large (limit 9223372036854775807)"},
        HostileCase{"IterationsPastAnInt",
                    [] { return std::string("Re: 0\nIm: 0\nZoom: 1\nIterations: 3000000000\n"); },
                    "--deep --location PLACE --print-location", 0,
                    "Zoom: 1\r\nIterations: 3000000000\r\n"},
        HostileCase{"MaxIterAtTheLargestInt", nullptr,
                    "--deep --maxiter 2147483647 --view 0,1,0,1 --print-location", 0,
                    "Iterations: 2147483647\r\n"},
        HostileCase{"MaxIterPastAnInt", nullptr,
                    "--deep --maxiter 2147483648 --view 0,1,0,1 --print-location", 0,
                    "Iterations: 2147483648\r\n"},
        HostileCase{"MaxIterOfThreeBillion", nullptr,
                    "--deep --maxiter 3000000000 --view 0,1,0,1 --print-location", 0,
                    "Iterations: 3000000000\r\n"},
        HostileCase{"MaxIterAtTheLargestInt64", nullptr,
                    "--deep --maxiter 9223372036854775807 --view 0,1,0,1 --print-location", 0,
                    "Iterations: 9223372036854775807\r\n"},
        HostileCase{"MaxIterPastTheLargestInt64", nullptr,
                    "--deep --maxiter 9223372036854775808 --view 0,1,0,1 --print-location", 2,
                    "Not an iteration limit of at most 9223372036854775807: 9223372036854775808"},
        HostileCase{"DefaultModeKeepsItsIntMaxIter", nullptr, "--maxiter 3000000000 -o /dev/null",
                    2, "Not an integer: 3000000000"},
        HostileCase{
            "AFilmKeepsAnIntMaxIter",
            [] { return std::string("Re: 0\nIm: 0\nZoom: 1e10\nIterations: 3000000000\n"); },
            "--film 2 --deep --size 8x8 --to PLACE -o DIR/f%d.bmp", 2,
            "A film's MaxIter is at most 2147483647, not 3000000000"},
        HostileCase{"InsideABulbAtTheLargestMaxIter", nullptr,
                    "--deep --view=-0.12255,-0.12250,0.74485,0.74490 --size 1x1 --maxiter "
                    "9223372036854775807 -o /dev/null",
                    0, ""},
        HostileCase{"NoOrbitOfTheLargestMaxIterFits", nullptr,
                    "--deep --size 8x8 --view 0.24,0.26,-0.01,0.01 --maxiter 9223372036854775807 "
                    "-o /dev/null",
                    1, "This deep render needs 8796093022208 MiB, more than this computer has"},
        HostileCase{"IterationsZeroAsMaxIterZero",
                    [] { return std::string("Re: -0.75\nIm: 0.1\nZoom: 1e10\nIterations: 0\n"); },
                    "--deep --size 8x8 --location PLACE -o /dev/null", 1,
                    "Invalid floating point operation."},
        HostileCase{"MaxIterZero", nullptr,
                    "--deep --size 8x8 --view 1,2,1,2 --maxiter 0 -o /dev/null", 1,
                    "Invalid floating point operation."},
        HostileCase{"ZoomPrintedAsTyped", [] { return std::string("Re: 0\nIm: 0\nZoom: 89\n"); },
                    "--deep --location PLACE --print-location", 0, "Zoom: 89\r\n"},
        HostileCase{"ZoomThatAlternated",
                    [] { return std::string("Re: 0\nIm: 0\nZoom: 608000000\n"); },
                    "--deep --location PLACE --print-location", 0, "Zoom: 608000000\r\n"},
        // The orbit at the cusp 1/4 neither escapes nor settles on a cycle: kept whole.
        HostileCase{"MoreMemoryThanAnyComputer", nullptr,
                    "--deep --size 8x8 --view 0.24,0.26,-0.01,0.01 --maxiter 2147483647 "
                    "-o /dev/null",
                    1, "This deep render needs 2162705 MiB, more than this computer has"},
        HostileCase{
            "FilmOrbitPastTheMemory",
            [] { return std::string("Re: 0.25\nIm: 0\nZoom: 1e10\nIterations: 2147483647\n"); },
            "--film 2 --deep --size 8x8 --to PLACE -o DIR/f%d.bmp", 1,
            "needs 2162705 MiB, more than this computer has"},
        // Its orbit settles on a cycle: one period kept, as a picture's.
        HostileCase{"FilmIntoABulbAtTheLargestMaxIter",
                    [] {
                        // This point lies at the centre of the bulb of period 3, so its orbit
                        // repeats every three steps and needs next to no memory, although MaxIter
                        // is the same as in the case above that is refused.
                        return std::string(
                            "Re: -0.122561\nIm: 0.744862\nZoom: 1e10\nIterations: 2147483647\n");
                    },
                    "--film 2 --deep --size 8x8 --to PLACE -o DIR/f%d.bmp", 0, ""},
        HostileCase{"AllowMemoryNeedsDeep", nullptr, "--allow-memory -o /dev/null", 2,
                    "--allow-memory need --deep"}),
    testsupport::caseName);

// The estimate against an address-space limit, which the sanitizers' shadow memory would break.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(DeepCommand, AnAddressSpaceLimitRefusesTheRenderUnlessMemoryIsAllowed) {
    // The estimate counts an orbit of MaxIter steps, unless the orbit, made first, ends sooner:
    // at the cusp 1/4 it does not; at 1 + i it escapes at once and needs little.
    const auto status = [&](const std::string& view, const std::string& more) {
        // ulimit -v counts in KiB, so the limit is about 586 MiB. It is set in the shell that then
        // starts the renderer, which inherits it; the test process keeps its own. Both outputs are
        // dropped or unused, as only the exit code counts here.
        const std::string command = "ulimit -v 600000; " + std::string(FRACTAL_RENDER) +
                                    " --deep --threads 1 --size 8x8 --maxiter 2000000 --view " +
                                    view + " -o /dev/null" + more + " 2>/dev/null";
        const int result = std::system(command.c_str());
        return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    };
    // The middle of this view is 0.25 + 0i, the cusp, so the orbit runs for all 2000000 steps and
    // the render is refused.
    EXPECT_EQ(status("0.24,0.26,-0.01,0.01", ""), 1);
    // From c = 1 + i the orbit goes to 1 + 3i, whose squared size 10 is past the bound of 4. Under
    // the same limit and MaxIter, this render must go through.
    EXPECT_EQ(status("1,2,1,2", ""), 0);
    // The flag must not change the result of a render that fits anyway.
    EXPECT_EQ(status("1,2,1,2", " --allow-memory"), 0);
}
#endif

} // namespace
