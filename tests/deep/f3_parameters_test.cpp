/*
 * Pins how Fraktaler 3 parameter text becomes a Location, how a Location prints back as such text,
 * and which message a refused text gets. Values are compared as exact Decimals, or as the view
 * that locationView makes of them, so that places read from different formats can be held against
 * each other. The round trip compares printed text, where a single changed digit shows. The table
 * of errors runs through one test that puts a shared first line before each text.
 */
#include "deep/deep_error.h"
#include "deep/f3_parameters.h"
#include "tests/support/public_locations.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace fractal;

namespace {

// Fraktaler 3's parameter file with every value its documentation gives as the default: the
// home view, 1024 iterations.
TEST(F3Parameters, TheDocumentedDefaultFileReadsAsItsHomeView) {
    // DEEP_FIXTURES has to be a string literal, because it joins the file name by the
    // concatenation of adjacent literals.
    const Location home = readLocation(DEEP_FIXTURES "/f3_defaults.f3.toml");
    EXPECT_EQ(home.re, Decimal());
    EXPECT_EQ(home.im, Decimal());
    EXPECT_EQ(home.zoom, Decimal(1));
    // An iteration count left out of the file also reads as 1024, since the empty text below has
    // to print exactly as this location does.
    EXPECT_EQ(home.iterations, 1024);
    // Fraktaler 3 leaves out what is its default, so an empty file is the same place.
    EXPECT_EQ(f3ParametersText(parseF3Parameters("", "e.toml")), f3ParametersText(home));
}

// The Kalles Fraktaler 1e50 benchmark as Fraktaler 3 writes it: long strings broken across lines
// with line-ending backslashes, its zoom as its own number type prints it, other tables beside.
// It is the view the same location's .kfr gives.
TEST(F3Parameters, WhatFraktaler3WritesReadsAsTheSameView) {
    // The fixture and the first entry of kPublicLocations must describe the same place, so
    // reordering that table or putting another place first breaks this test.
    const Location f3 = readLocation(DEEP_FIXTURES "/f3_1e50.f3.toml");
    const testsupport::PublicLocation& place = testsupport::kPublicLocations[0];
    EXPECT_EQ(f3.re, Decimal::parse(place.re));
    EXPECT_EQ(f3.im, Decimal::parse(place.im));
    EXPECT_EQ(f3.zoom, Decimal::parse("1e50"));
    EXPECT_EQ(f3.iterations, 263010);
    const Location kfr = parseLocation(testsupport::kfrText(place), "1e50.kfr");
    // The two locations meet as view text at one picture size, so the check covers the conversion
    // from zoom to edges as well as the parsed values.
    EXPECT_EQ(viewText(locationView(f3, {640, 360})), viewText(locationView(kfr, {640, 360})));
}

// Starts with one fixed text, then sends each public location through view, location, text and
// back. The second printing must equal the first, so neither the conversion to a view nor the
// printing may lose a digit on the second pass.
TEST(F3Parameters, APrintedFileReadsBackByteForByte) {
    const Location location{Decimal::parse("-0.75"), Decimal::parse("0.1"), Decimal::parse("1e50"),
                            400};
    const std::string text = f3ParametersText(location);
    // The one limit of 400 is printed under two keys, and the centre and zoom are quoted strings,
    // the form the reader insists on for the centre.
    EXPECT_EQ(text, "location.real = \"-0.75\"\nlocation.imag = \"0.1\"\nlocation.zoom = "
                    "\"1e50\"\nbailout.iterations = 400\n"
                    "bailout.maximum_reference_iterations = 400\n");
    for (const testsupport::PublicLocation& place : testsupport::kPublicLocations) {
        // One picture is wider than high and the other much higher than wide, so the round trip
        // holds whichever side is the shorter.
        for (const PictureSize size : {PictureSize{1024, 576}, PictureSize{7, 300}}) {
            const Location start{Decimal::parse(place.re), Decimal::parse(place.im),
                                 Decimal::parse(place.zoom), place.maxIter};
            // Printing starts from a location derived from a view, not from the table's own
            // digits, so the text compared below has already been through the conversion once.
            const std::string printed =
                f3ParametersText(viewLocation(locationView(start, size), place.maxIter));
            const Location reread = parseF3Parameters(printed, "p.toml");
            EXPECT_EQ(f3ParametersText(viewLocation(locationView(reread, size), place.maxIter)),
                      printed);
            // A location that came from TOML must also survive the other text form: written by
            // locationText and parsed again under a .kfr name, it gives the same text.
            EXPECT_EQ(locationText(reread),
                      locationText(parseLocation(locationText(reread), "p.kfr")));
        }
    }
}

// TOML's other ways to say the same: tables, quoted keys, literal strings, escapes, comments,
// CR LF, underscores; arrays and inline tables in tables that do not matter.
TEST(F3Parameters, TomlFormsFraktaler3MayReadAreRead) {
    const Location location = parseF3Parameters(
        "# a comment\r\n[location]\r\n\"real\" = '-0.75' # the centre\r\n"
        "imag = \"\\u0030.1\"\r\nzoom = '''\r\n1e5'''\r\n[bailout]\r\niterations = +1_000\r\n"
        "escape_radius = 6.25e+2\r\n[image]\r\nsizes = [ 1, [2, 3],\r\n  # more\r\n 4, ]\r\n"
        "more = { a = 1, b.c = \"x\" }\r\n[[formula]]\r\n[[formula]]\r\npower = 2\r\n",
        "forms.toml");
    EXPECT_EQ(location.re, Decimal::parse("-0.75"));
    EXPECT_EQ(location.im, Decimal::parse("0.1"));
    EXPECT_EQ(location.zoom, Decimal::parse("1e5"));
    EXPECT_EQ(location.iterations, 1000);
}

struct ParameterCase {
    const char* name;
    const char* text;
    const char* message; // after "Location file p.toml: "
    bool ignoredReads;   // whether --ignore-unsupported reads it
};

class F3ParameterErrors : public testing::TestWithParam<ParameterCase> {};

// Each row must throw under the default handling. Rows marked ignoredReads are then parsed again
// with Unsupported::kIgnore and must yield the zoom of the shared first line, which shows that the
// rest of the file is still used.
TEST_P(F3ParameterErrors, NameTheFileAndTheLine) {
    const std::string text = std::string("location.zoom = \"10\"\n") + GetParam().text + "\n";
    try {
        parseF3Parameters(text, "p.toml");
        // This only records the failure and goes on, so the reading with kIgnore below is still
        // checked when nothing was thrown.
        ADD_FAILURE() << "read";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), std::string("Location file p.toml: ") + GetParam().message);
    }
    if (GetParam().ignoredReads) {
        EXPECT_EQ(parseF3Parameters(text, "p.toml", Unsupported::kIgnore).zoom, Decimal(10));
    }
}

INSTANTIATE_TEST_SUITE_P(
    F3Parameters, F3ParameterErrors,
    testing::Values(
        ParameterCase{"Power", "[[formula]]\npower = 3",
                      "line 3, formula.power = 3 asks for a power Fractal does not draw (only 2, "
                      "z^2 + c)",
                      true},
        ParameterCase{"BurningShip", "[[formula]]\nabs_x = true",
                      "line 3, formula.abs_x = true asks for a formula Fractal does not draw "
                      "(only false)",
                      true},
        ParameterCase{"HybridLine", "[[formula]]\n[[formula]]\nneg_y = true",
                      "line 4, formula.neg_y = true asks for a formula Fractal does not draw "
                      "(only false)",
                      true},
        ParameterCase{"Opcodes", "[[formula]]\nopcodes = \"sqr store mul add\"",
                      "line 3, formula.opcodes = \"sqr store mul add\" asks for a formula Fractal "
                      "does not draw (only 2, z^2 + c)",
                      true},
        ParameterCase{
            "InlineFormula", "formula = [{power = 3}]",
            "line 2, formula = ... asks for a setting Fractal does not draw (only the keys "
            "Fraktaler 3 writes)",
            true},
        ParameterCase{"Rotate", "transform.rotate = 45.0",
                      "line 2, transform.rotate = 45.0 asks for a rotation Fractal does not draw "
                      "(only 0)",
                      true},
        ParameterCase{"Stretch", "transform.stretch_amount = 10",
                      "line 2, transform.stretch_amount = 10 asks for a stretch Fractal does not "
                      "draw (only 0)",
                      true},
        ParameterCase{"Reflect", "transform.reflect = true",
                      "line 2, transform.reflect = true asks for a reflected picture Fractal does "
                      "not draw (only false)",
                      true},
        ParameterCase{"ExponentialMap", "[transform]\nexponential_map = true",
                      "line 3, transform.exponential_map = true asks for an exponential map "
                      "Fractal does not draw (only false)",
                      true},
        ParameterCase{"UnknownTransform", "transform.shear = 1",
                      "line 2, transform.shear = 1 asks for a setting Fractal does not draw (only "
                      "the keys Fraktaler 3 writes)",
                      true},
        ParameterCase{"CentreNotAString", "[location]\nreal = -0.75",
                      "line 3, location.real is not a string, as Fraktaler 3 writes it", false},
        ParameterCase{"KeyTwice", "location.imag = \"0\"\nlocation.zoom = \"-1\"",
                      "line 3 is not TOML this reader takes: defines a key again", false},
        ParameterCase{"CentreNotADecimal", "[bailout]\niterations = 10\n[location]\nimag = \"1x\"",
                      "line 5, location.imag is not a decimal number", false},
        ParameterCase{"IterationsNotAnInteger", "bailout.iterations = 1e3",
                      "line 2, bailout.iterations is not an integer", false},
        ParameterCase{"IterationsNegative", "bailout.iterations = -3",
                      "line 2, bailout.iterations is not a whole number of at least 0", false},
        ParameterCase{"IterationsTooLarge",
                      "bailout.iterations = 99999999999999999999999999999999999",
                      "line 2, bailout.iterations is too large (limit 9223372036854775807)", false},
        ParameterCase{"IterationsPastTheLargestInt64", "bailout.iterations = 9223372036854775808",
                      "line 2, bailout.iterations is too large (limit 9223372036854775807)", false},
        ParameterCase{"UnendedString", "location.real = \"0.5",
                      "line 2 is not TOML this reader takes: a string that does not end", false},
        ParameterCase{"BadEscape", "render.filename = \"a\\qb\"",
                      "line 2 is not TOML this reader takes: an escape in a string that TOML has "
                      "not",
                      false},
        ParameterCase{"Date", "render.when = 1979-05-27",
                      "line 2 is not TOML this reader takes: a value this reader does not know",
                      false},
        ParameterCase{"Hex", "opencl.device = 0x1F",
                      "line 2 is not TOML this reader takes: a value this reader does not know",
                      false},
        ParameterCase{"NoEquals", "bailout.iterations 5",
                      "line 2 is not TOML this reader takes: no = after the key", false},
        ParameterCase{"TwoValues", "bailout.iterations = 5 6",
                      "line 2 is not TOML this reader takes: more after the value", false},
        ParameterCase{"UnendedArray", "image.sizes = [1, 2",
                      "line 3 is not TOML this reader takes: an array or inline table that does "
                      "not end",
                      false},
        ParameterCase{"UnendedHeader", "[bailout",
                      "line 2 is not TOML this reader takes: a table name without its ]", false}),
    testsupport::caseName);

TEST(F3Parameters, AZoomNotAboveZeroIsRefused) {
    try {
        parseF3Parameters("location.zoom = \"0\"\n", "z.toml");
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Location file z.toml: line 1, location.zoom is not above 0");
    }
}

} // namespace
