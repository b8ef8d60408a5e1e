/*
 * Checks that palettes survive being written as text and read back, and that a text which is no
 * palette is refused with a message saying where. paletteText and parsePalette work on strings;
 * the name given to parsePalette serves for its messages. readPalette stands above them, taking a
 * built-in name or a file's name, so its test is the one that touches the disk.
 */
#include "engine/error.h"
#include "platform/palette_file.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace fractal;
using namespace testsupport;

namespace {

TEST(PaletteFile, EveryBuiltInPaletteReadsBackTheSame) {
    for (const std::string_view name : builtInPaletteNames()) {
        // The dereference relies on builtInPalette knowing each name that builtInPaletteNames
        // lists.
        const Palette palette = *builtInPalette(name);
        EXPECT_EQ(parsePalette(paletteText(palette), "p"), palette) << name;
    }
}

// Numbers keep every bit, and the text of a palette read is the text written.
TEST(PaletteFile, TextRoundTripsExactly) {
    // The fields are the colours, the density and the offset. 0.1 has no exact binary form, so it
    // reads back equal only if enough digits are written.
    const Palette palette{{{0x01, 0x23, 0x45}, {0xab, 0xcd, 0xef}}, 0.1, -1e-300};
    const std::string text = paletteText(palette);
    EXPECT_EQ(text, "density 0.1\noffset -1e-300\n#012345\n#abcdef\n");
    EXPECT_EQ(parsePalette(text, "p"), palette);
    EXPECT_EQ(paletteText(parsePalette(text, "p")), text);
}

TEST(PaletteFile, ReadsCommentsBlankLinesCapitalsAndEitherLineEnd) {
    // The settings may follow a colour, a tab may part key from number, and the last line needs no
    // line end. With no offset line the offset is 0.
    const Palette palette =
        parsePalette("; a gradient\r\n\r\n  #FFaa00  \r\ndensity\t12.5\r\n#000000", "p");
    EXPECT_EQ(palette, (Palette{{{255, 170, 0}, {0, 0, 0}}, 12.5, 0}));
}

struct BadPalette {
    const char* name;
    const char* text;
    const char* message;
};

class BadPalettes : public testing::TestWithParam<BadPalette> {};

TEST_P(BadPalettes, NameTheFileAndLine) {
    const BadPalette& c = GetParam();
    try {
        parsePalette(c.text, "my.palette");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PaletteFile, BadPalettes,
    testing::Values(BadPalette{"NoColours", "density 3\n",
                               "my.palette: a palette needs at least one #rrggbb line"},
                    BadPalette{"ShortColour", "#fff\n",
                               "my.palette, line 1: not #rrggbb, density N or offset N: #fff"},
                    BadPalette{"NotHex", "#000000\n#00000g",
                               "my.palette, line 2: not #rrggbb, density N or offset N: #00000g"},
                    BadPalette{"ZeroDensity", "\n\ndensity 0",
                               "my.palette, line 3: not #rrggbb, density N or offset N: density 0"},
                    BadPalette{
                        "InfiniteOffset", "offset inf",
                        "my.palette, line 1: not #rrggbb, density N or offset N: offset inf"},
                    BadPalette{"UnknownKey", "speed 3",
                               "my.palette, line 1: not #rrggbb, density N or offset N: speed 3"}),
    caseName);

TEST(ReadPalette, ABuiltInNameOrAFile) {
    EXPECT_EQ(readPalette("fire"), *builtInPalette("fire"));
    const std::string name = testing::TempDir() + "palette_test.palette";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // readPalette opens the file.
    std::ofstream(name) << "#102030\n";
    // A file with just a colour gets density 64 and offset 0.
    EXPECT_EQ(readPalette(name), (Palette{{{0x10, 0x20, 0x30}}, 64, 0}));
    std::remove(name.c_str());
    // With the file gone, the name is neither built in nor readable, and the error gives it in
    // full.
    try {
        readPalette(name);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), "Cannot read file " + name);
    }
}

} // namespace
