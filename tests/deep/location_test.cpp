#include "deep/deep_error.h"
#include "deep/location.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

using namespace fractal;

namespace {

TEST(Location, ReadsTheLinesItUsesAndIgnoresTheRest) {
    const Location location = parseLocation("Re: -0.75\r\nIm: 0.1e-5\r\nZoom: 1E50\r\nColors: "
                                            "1,2,3\r\nIterations: 5000\r\nSmooth: 1\r\n",
                                            "a.kfr");
    EXPECT_EQ(location.re, Decimal::parse("-0.75"));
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
    EXPECT_EQ(view.xmax - view.xmin, Decimal::parse("5.33333333333333333333334e-50"));
    EXPECT_EQ((view.xmin + view.xmax).dividedBy(2), location.re);
}

TEST(Location, ATextReadsBackByteForByte) {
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

// Kalles Fraktaler writes CR LF and reads them; a file with either ending reads the same.
TEST(Location, ATextEndsItsLinesWithCrLfAndReadsEitherEnding) {
    const Location location{Decimal::parse("-0.75"), Decimal::parse("0.1"), Decimal::parse("1e50"),
                            400};
    const std::string text = locationText(location);
    EXPECT_EQ(text, "Re: -0.75\r\nIm: 0.1\r\nZoom: 1e50\r\nIterations: 400\r\n");
    std::string unix = text;
    std::erase(unix, '\r');
    EXPECT_EQ(locationText(parseLocation(unix, "a.kfr")), text);
    EXPECT_EQ(locationText(parseLocation(text, "a.kfr")), text);
}

struct MissingCase {
    const char* name;
    const char* text;
    const char* message;
};

class LocationErrors : public testing::TestWithParam<MissingCase> {};

TEST_P(LocationErrors, NameTheFileAndTheLine) {
    try {
        parseLocation(GetParam().text, "place.kfr");
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Location, LocationErrors,
    testing::Values(
        MissingCase{"NoRe", "Im: 0\nZoom: 1\n", "Location file place.kfr has no Re: line"},
        MissingCase{"NoIm", "Re: 0\nZoom: 1\n", "Location file place.kfr has no Im: line"},
        MissingCase{"NoZoom", "Re: 0\nIm: 0\n", "Location file place.kfr has no Zoom: line"},
        MissingCase{"ReNotANumber", "Re: x\nIm: 0\nZoom: 1\n",
                    "Location file place.kfr: the Re: line is not a number"},
        MissingCase{"ZoomNotPositive", "Re: 0\nIm: 0\nZoom: 0\n",
                    "Location file place.kfr: the Zoom: line is not a number"},
        MissingCase{"IterationsNotACount", "Re: 0\nIm: 0\nZoom: 1\nIterations: 2.5\n",
                    "Location file place.kfr: the Iterations: line is not a number"}),
    testsupport::caseName);

TEST(Location, AMissingFileIsNamed) {
    try {
        readLocation("/nonexistent/place.kfr");
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot read location file /nonexistent/place.kfr: No such file or directory");
    }
}

} // namespace
