/*
 * Checks that a location text (centre, zoom, and optional iterations and Ratio) and the edges of a
 * deep view turn into each other without drift. Text goes through parseLocation to a Location,
 * locationView makes a view of it for a picture size, and viewLocation and locationText lead back
 * to text, which several tests compare byte for byte. Half the view's height is 2 / zoom, so the
 * height carries the zoom, and the width carries the Ratio, which is read back by passing the same
 * picture size both ways. Refusals are thrown as Error and compared by their whole message, so
 * rewording one means changing the tables here.
 */
#include "deep/deep_error.h"
#include "deep/location.h"
#include "tests/support/public_locations.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

using namespace fractal;

namespace {

TEST(Location, ReadsTheLinesItUsesAndIgnoresTheRest) {
    const Location location = parseLocation("Re: -0.75\r\nIm: 0.1e-5\r\nZoom: 1E50\r\nColors: "
                                            "1,2,3\r\nIterations: 5000\r\nSmooth: 1\r\n",
                                            "a.kfr");
    EXPECT_EQ(location.re, Decimal::parse("-0.75"));
    // Decimals compare by value, not by spelling: 0.1e-5 in the text and 0.000001 here are both
    // 1e-6.
    EXPECT_EQ(location.im, Decimal::parse("0.000001"));
    EXPECT_EQ(location.zoom, Decimal::parse("1e50"));
    EXPECT_EQ(location.iterations, 5000);
}

TEST(Location, AViewKeepsTheExactCentreAndTheHalfHeightTwoOverZoom) {
    const Location location{Decimal::parse("-0.75"), Decimal::parse("0.1"), Decimal::parse("1e50"),
                            std::nullopt};
    const DeepView view = locationView(location, {64, 48});
    EXPECT_EQ(view.ymin, Decimal::parse("0.1") - Decimal::parse("2e-50"));
    EXPECT_EQ(view.ymax, Decimal::parse("0.1") + Decimal::parse("2e-50"));
    // The width is 4e-50 * 64 / 48 = 5.333...e-50, which has no finite decimal form. The final 4
    // is what doubling a half-width rounded up to 2.66...67e-50 gives, so this line pins the
    // rounding as well as the shape.
    EXPECT_EQ(view.xmax - view.xmin, Decimal::parse("5.33333333333333333333334e-50"));
    // Rounding the width must not move the centre: both edges lie equally far from it, so their
    // midpoint is still the exact Re.
    EXPECT_EQ((view.xmin + view.xmax).dividedBy(2), location.re);
}

TEST(Location, ATextReadsBackByteForByte) {
    // The zoom is chosen so that the way back has to round: 2 / 3.5e1000 = 5.714285...e-1001 never
    // ends, yet viewLocation must recover 3.5e1000 from it. The centre's long digits must survive
    // whole.
    const Location location{
        Decimal::parse("-0.04947002906310409375169222672735361187457124882248793181"),
        Decimal::parse("-0.674787575844675364011392053130597656334770"), Decimal::parse("3.5e1000"),
        263010};
    for (const PictureSize size : {PictureSize{1024, 576}, PictureSize{64, 48}}) {
        const std::string text = locationText(location);
        const Location reread = parseLocation(text, "b.kfr");
        const Location fromView = viewLocation(locationView(reread, size), 263010);
        EXPECT_EQ(locationText(fromView), text);
    }
}

// The older Kalles Fraktaler's Ratio stretches the real axis by 360 / Ratio against square
// pixels (its 1e1086 benchmark carries 381.176471), and prints back byte for byte from the view
// at the picture's size.
TEST(Location, TheOlderRatioStretchesTheRealAxisAndPrintsBack) {
    // 180 doubles the width and 0.002 multiplies it by 180000, while 1000.5 narrows it and
    // 359.999999 is barely different from square pixels and must still be kept as a Ratio.
    for (const char* ratio : {"381.176471", "180", "1000.5", "359.999999", "0.002"}) {
        const std::string text = "Re: -0.75\r\nIm: 0.1\r\nZoom: 1e50\r\nIterations: 600100\r\n"
                                 "Ratio: " +
                                 std::string(ratio) + "\r\n";
        const Location location = parseLocation(text, "a.kfr");
        ASSERT_EQ(location.ratio, Decimal::parse(ratio));
        for (const PictureSize size : {PictureSize{640, 360}, PictureSize{64, 48}}) {
            const DeepView view = locationView(location, size);
            const mpq_class halfWidth = (view.xmax - view.xmin).dividedBy(2).rational();
            // The half-height 2e-50 times the picture's shape times 360 / Ratio. For Ratio 180 at
            // 640x360 that is 2e-50 * 16 / 9 * 2 = 7.11...e-50. Rational arithmetic keeps this
            // expected value free of rounding.
            const mpq_class stretched = Decimal::parse("2e-50").rational() * size.width /
                                        size.height * 360 / Decimal::parse(ratio).rational();
            // The view's edges are finite decimals and the quotient often is not, so the two agree
            // only to a relative 1e-18.
            EXPECT_LT(abs(halfWidth / stretched - 1), mpq_class(1, 1000000000000000000UL)) << ratio;
            // Ratio is not stored in the view. It is worked out from the view's width and height
            // against the picture's, so this call needs the size that locationView was given.
            EXPECT_EQ(locationText(viewLocation(view, 600100, size)), text) << ratio;
        }
    }
    // Square pixels, however written, are no Ratio, and print none.
    for (const char* square : {"360", "360.000000"}) {
        const Location location =
            parseLocation(std::string("Re: 0\nIm: 0\nZoom: 1\nRatio: ") + square, "a.kfr");
        EXPECT_FALSE(location.ratio);
        // The text read has no Iterations line; the 30 printed is the argument of viewLocation.
        EXPECT_EQ(locationText(viewLocation(locationView(location, {64, 48}), 30, {64, 48})),
                  "Re: 0\r\nIm: 0\r\nZoom: 1\r\nIterations: 30\r\n");
    }
}

// Iterations at the edges of 32 and 64 bits read as deep mode's MaxIter and print back the same.
TEST(Location, IterationsPastAnIntReadAndPrintBack) {
    // 2^31 - 1 and 2^31 straddle the signed 32-bit limit, 4294967295 is 2^32 - 1, and the last is
    // 2^63 - 1, the largest that std::int64_t holds. One more is refused, in the
    // IterationsTooLarge case below.
    for (const std::int64_t iterations :
         {std::int64_t{2147483647}, std::int64_t{2147483648}, std::int64_t{3000000000},
          std::int64_t{4294967295}, std::int64_t{9223372036854775807}}) {
        const std::string text =
            "Re: 0\r\nIm: 0\r\nZoom: 1\r\nIterations: " + std::to_string(iterations) + "\r\n";
        const Location location = parseLocation(text, "a.kfr");
        EXPECT_EQ(location.iterations, iterations);
        EXPECT_EQ(locationText(location), text);
    }
    // A whole number may be written with an exponent: what counts is the value, so 3e9 reads where
    // 2.5 is refused.
    EXPECT_EQ(parseLocation("Re: 0\nIm: 0\nZoom: 1\nIterations: 3e9\n", "a.kfr").iterations,
              3000000000);
}

// Kalles Fraktaler writes CR LF and reads them; a file with either ending reads the same.
TEST(Location, ATextEndsItsLinesWithCrLfAndReadsEitherEnding) {
    const Location location{Decimal::parse("-0.75"), Decimal::parse("0.1"), Decimal::parse("1e50"),
                            400};
    const std::string text = locationText(location);
    EXPECT_EQ(text, "Re: -0.75\r\nIm: 0.1\r\nZoom: 1e50\r\nIterations: 400\r\n");
    std::string unix = text;
    // Removing each CR leaves plain LF endings, the other form the reader has to accept.
    std::erase(unix, '\r');
    EXPECT_EQ(locationText(parseLocation(unix, "a.kfr")), text);
    EXPECT_EQ(locationText(parseLocation(text, "a.kfr")), text);
}

// The text and message are owned strings because one case builds its text of ten million digits at
// run time; a pointer into that temporary would dangle once the table was made.
struct MissingCase {
    const char* name;
    std::string text;
    std::string message;
};

class LocationErrors : public testing::TestWithParam<MissingCase> {};

TEST_P(LocationErrors, NameTheFileAndTheLine) {
    try {
        // The name only labels the message; the text is passed in directly, so no place.kfr has to
        // exist.
        parseLocation(GetParam().text, "place.kfr");
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

// The limits are tried at or past their edge: 9223372036854775808 is one above the largest count,
// and 1e1000000 is the first power of ten a zoom may not reach. 1e999999 must give the same
// message as the count that is just one too large.
INSTANTIATE_TEST_SUITE_P(
    Location, LocationErrors,
    testing::Values(
        MissingCase{"NoRe", "Im: 0\nZoom: 1\n", "Location file place.kfr has no Re: line"},
        MissingCase{"NoIm", "Re: 0\nZoom: 1\n", "Location file place.kfr has no Im: line"},
        MissingCase{"NoZoom", "Re: 0\nIm: 0\n", "Location file place.kfr has no Zoom: line"},
        MissingCase{"ReNotANumber", "Re: x\nIm: 0\nZoom: 1\n",
                    "Location file place.kfr: the Re: line is not a decimal number"},
        MissingCase{"ZoomNotPositive", "Re: 0\nIm: 0\nZoom: 0\n",
                    "Location file place.kfr: the Zoom: line is not above 0"},
        MissingCase{"IterationsNotACount", "Re: 0\nIm: 0\nZoom: 1\nIterations: 2.5\n",
                    "Location file place.kfr: the Iterations: line is not a whole number of at "
                    "least 0"},
        MissingCase{"IterationsNegative", "Re: 0\nIm: 0\nZoom: 1\nIterations: -1\n",
                    "Location file place.kfr: the Iterations: line is not a whole number of at "
                    "least 0"},
        MissingCase{"RatioZero", "Re: 0\nIm: 0\nZoom: 1\nRatio: 0\n",
                    "Location file place.kfr: the Ratio: line is not above 0"},
        MissingCase{"RatioNotANumber", "Re: 0\nIm: 0\nZoom: 1\nRatio: wide\n",
                    "Location file place.kfr: the Ratio: line is not a decimal number"},
        MissingCase{"IterationsTooLarge",
                    "Re: 0\nIm: 0\nZoom: 1\nIterations: 9223372036854775808\n",
                    "Location file place.kfr: the Iterations: line is too large (limit "
                    "9223372036854775807)"},
        MissingCase{"IterationsFarTooLarge", "Re: 0\nIm: 0\nZoom: 1\nIterations: 1e999999\n",
                    "Location file place.kfr: the Iterations: line is too large (limit "
                    "9223372036854775807)"},
        MissingCase{"ZoomTooLarge", "Re: 0\nIm: 0\nZoom: 1e1000000\n",
                    "Location file place.kfr: the Zoom: line is too large (limit: below "
                    "1e1000000)"},
        MissingCase{"ReTooManyDigits", "Re: 0." + std::string(10000000, '1') + "\nIm: 0\nZoom: 1\n",
                    "Location file place.kfr: the Re: line has too many digits (limit 2000000)"}),
    testsupport::caseName);

// Each line that asks for a picture Fractal does not draw, as Kalles Fraktaler writes it; the
// picture would otherwise be the plain Mandelbrot set there without a word.
struct UnsupportedCase {
    const char* name;
    const char* line;
    const char* message; // after "Location file place.kfr: line 4, "
};

class UnsupportedLines : public testing::TestWithParam<UnsupportedCase> {};

TEST_P(UnsupportedLines, AreRefusedNamingTheLineUnlessIgnored) {
    const std::string text =
        std::string("Re: -0.75\r\nIm: 0.1\r\nZoom: 1e10\r\n") + GetParam().line + "\r\n";
    try {
        parseLocation(text, "place.kfr");
        // A non-fatal failure, so that the ignoring read below is still checked when the refusal
        // is missing.
        ADD_FAILURE() << "read";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(),
                  std::string("Location file place.kfr: line 4, ") + GetParam().message);
    }
    const Location ignored = parseLocation(text, "place.kfr", Unsupported::kIgnore);
    EXPECT_EQ(ignored.zoom, Decimal::parse("1e10"));
}

// Values are held to the exact neutral one: a rotation of 1e-300 is refused although it could not
// be seen. A value that is no number gets the same message as an unsupported one, and a long value
// is quoted cut short with three dots.
INSTANTIATE_TEST_SUITE_P(
    Location, UnsupportedLines,
    testing::Values(
        UnsupportedCase{"FractalType", "FractalType: 1",
                        "FractalType: 1 asks for a formula Fractal does not draw (only 0, the "
                        "Mandelbrot set)"},
        UnsupportedCase{"Power", "Power: 3",
                        "Power: 3 asks for a power Fractal does not draw (only 2, z^2 + c)"},
        UnsupportedCase{"PowerNotANumber", "Power: two",
                        "Power: two asks for a power Fractal does not draw (only 2, z^2 + c)"},
        UnsupportedCase{"Hybrid", "UseHybridFormula: 1",
                        "UseHybridFormula: 1 asks for a hybrid formula Fractal does not draw "
                        "(only 0, none)"},
        UnsupportedCase{"RotateAngle", "RotateAngle: 45",
                        "RotateAngle: 45 asks for a rotation Fractal does not draw (only 0)"},
        UnsupportedCase{"TinyRotateAngle", "RotateAngle: 1e-300",
                        "RotateAngle: 1e-300 asks for a rotation Fractal does not draw (only 0)"},
        UnsupportedCase{"OlderRotate", "Rotate: 12.500000",
                        "Rotate: 12.500000 asks for a rotation Fractal does not draw (only 0)"},
        UnsupportedCase{"StretchAmount", "StretchAmount: 0.25",
                        "StretchAmount: 0.25 asks for a stretch Fractal does not draw (only 0)"},
        UnsupportedCase{"SeedR", "SeedR: 0.5",
                        "SeedR: 0.5 asks for an orbit that does not start at 0 Fractal does not "
                        "draw (only 0)"},
        UnsupportedCase{"SeedI", "SeedI: -1e-5",
                        "SeedI: -1e-5 asks for an orbit that does not start at 0 Fractal does "
                        "not draw (only 0)"},
        UnsupportedCase{"LongValueIsCut", "Power: 33333333333333333333333333333333333333333333",
                        "Power: 3333333333333333333333333333333333333333... asks for a power "
                        "Fractal does not draw (only 2, z^2 + c)"}),
    testsupport::caseName);

// Kalles Fraktaler's 1e50 benchmark as it writes it, every line: the neutral values (Ratio
// 360.000000, Rotate 0.000000, a StretchAngle without a stretch) and the colouring (Slopes)
// read, as do the public locations the benchmarks use.
TEST(Location, NeutralLinesAndColouringRead) {
    // DEEP_FIXTURES has to be a string literal, since it is joined to the file's name at compile
    // time.
    const Location location = readLocation(DEEP_FIXTURES "/kf_1e50.kfr");
    EXPECT_EQ(location.zoom, Decimal::parse("1e50"));
    EXPECT_EQ(location.iterations, 263010);
    for (const testsupport::PublicLocation& place : testsupport::kPublicLocations)
        EXPECT_EQ(parseLocation(testsupport::kfrText(place), place.name).zoom,
                  Decimal::parse(place.zoom));
}

TEST(Location, AFileThatCannotBeReadIsNamedWithWhy) {
    // A missing file fails to open, a directory fails to read, and /dev/zero never ends, so the
    // reader must stop at its size limit instead of looking for the end. The first two messages
    // carry the system's own error text.
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/place.kfr",
         "Cannot read location file /nonexistent/place.kfr: No such file or directory"},
        {"/", "Cannot read location file /: Is a directory"},
        {"/dev/zero", "Cannot read location file /dev/zero: longer than 16 MiB, more than a "
                      "location holds"}};
    for (const auto& [name, message] : cases) {
        try {
            readLocation(name);
            ADD_FAILURE() << name;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// Print, read, print again: the same bytes, for zooms of every length and size, at powers of ten
// and just short of them, where rounding to 24 digits changes its grid; from views of locations
// and from views typed with more digits than a location keeps.
TEST(Location, PrintingReachesItsFixedPointAtOnce) {
    // A fixed seed, with % on the raw output instead of a library distribution, gives the same
    // zooms on every run and with every standard library.
    std::mt19937_64 random(20270102);
    // Draws from the shared generator, so each call moves the sequence on. The digits may begin
    // with zeros, which is harmless because they are only appended to other digits.
    const auto digits = [&](int count) {
        std::string text;
        for (int k = 0; k < count; ++k)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    // Picked by run % 4, as is the kind of zoom below, so the two are paired: apart from the fixed
    // zoom of run 0, powers of ten are tried at 500x400 only. Reordering the sizes changes the
    // pairs.
    const PictureSize sizes[] = {{500, 400}, {8, 8}, {1024, 576}, {7, 3000}};
    for (int run = 0; run < 400; ++run) {
        // From -600 to 1399, so views far wider than the set are covered too.
        const int exponent = static_cast<int>(random() % 2000) - 600;
        std::string zoom =
            run % 4 == 0 ? "1e" + std::to_string(exponent)
            : run % 4 == 1
                ? "9.99999999999999999999999" + digits(3) + "e" + std::to_string(exponent)
                : "1." + digits(1 + random() % 40) + "e" + std::to_string(exponent);
        // Two fixed zooms whose half-heights do not end: 2 / 89 = 0.02247... and 2 / 608000000 =
        // 3.289...e-9. They replace the zoom after its digits are drawn, so later runs keep
        // theirs. The exponent no longer fits the zoom, but it is used again only when run % 3 is
        // 2, which 0 and 1 are not.
        if (run == 0)
            zoom = "89";
        if (run == 1)
            zoom = "608000000";
        const PictureSize size = sizes[run % 4];
        const Location start{Decimal::parse("-0.75" + digits(30)), Decimal::parse("0.1"),
                             Decimal::parse(zoom), 100};
        DeepView view = locationView(start, size);
        // The added amount follows the zoom: for exponent 10 it is 1e-50 against a half-height
        // near 1e-10, about 40 places finer. It shifts the centre by half of itself as well.
        if (run % 3 == 2) // a view no location gives: its height has many more digits
            view.ymax = view.ymax + Decimal(mpz_class(1), -exponent - 40);
        const std::string printed = locationText(viewLocation(view, 100));
        const Location reread = parseLocation(printed, "p.kfr");
        // The first print may round the zoom, so the comparison is with the printed text and not
        // with the zoom typed.
        EXPECT_EQ(locationText(viewLocation(locationView(reread, size), 100)), printed)
            << "Zoom: " << zoom << " at " << size.width << "x" << size.height;
    }
}

// What the depth rule refuses, every reader and printer alike: a view that --view would refuse is
// never made, so never printed.
TEST(Location, AViewPastTheDepthRuleIsRefusedWhereverItIsMade) {
    // Taken here because the Location named tooDeep below hides the function of that name for the
    // rest of the test.
    const std::string tooDeepMessage = tooDeep(Decimal::kMaxExponent);
    // Returns the message of the Error thrown, or an empty string when nothing is refused, so a
    // missing refusal shows up as a failed comparison.
    const auto refusal = [](const auto& make) {
        try {
            make();
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    const Location deepest{Decimal(), Decimal(), Decimal::parse("1e999990"), std::nullopt};
    const DeepView view = locationView(deepest, {8, 8});
    EXPECT_EQ(viewText(*parseDeepView(viewText(view))), viewText(view));
    EXPECT_EQ(locationText(parseLocation(locationText(viewLocation(view, 1)), "d.kfr")),
              locationText(viewLocation(view, 1)));
    Location tooDeep = deepest;
    // Barely three times deeper, but 2 / 1e999990 is the single digit 2e-999990, while 2 /
    // 3e999990 = 0.666...e-999990 needs many places more. The rule looks at the finest digit, not
    // just at the zoom's size.
    tooDeep.zoom = Decimal::parse("3e999990");
    EXPECT_EQ(refusal([&] { locationView(tooDeep, {8, 8}); }), tooDeepMessage);
    Location tooWide = deepest;
    // The half-height would be 2 / 1e-1000000 = 2e1000000.
    tooWide.zoom = Decimal::parse("1e-1000000");
    EXPECT_EQ(refusal([&] {
                  locationView(tooWide, {8, 8});
              }),
              "the view is too wide: its numbers would reach 1e1000000");
    // This view parses, so it is within the rule itself; only the zoom into it goes past.
    DeepView dragged = *parseDeepView("0,1e-999999,0,1e-999999");
    EXPECT_EQ(refusal([&] { zoomTo(dragged, 0, 0, 1, 1); }), tooDeepMessage);
    // The view is accepted, but its centre would be 5e-1000001 and its zoom 2 / 5e-1000001 =
    // 4e1000000, so it cannot be turned into a location.
    DeepView finest = *parseDeepView("0,1e-1000000,0,1e-1000000");
    EXPECT_EQ(refusal([&] { viewLocation(finest, 1); }), tooDeepMessage);
    // With ymin equal to ymax the zoom would be 2 / 0, so this gets a message of its own and not
    // the one about depth.
    EXPECT_EQ(refusal([&] { viewLocation(*parseDeepView("0,1,0,0"), 1); }), kNoHeightNoZoom);
}

} // namespace
