/*
 * Runs tables of texts through the number readers and compares the value, the missing value or the
 * error message that comes back. Failure is reported in two ways: strToInt and readDouble give an
 * empty optional, while strToFloat and readFloatArgument throw Error, so their tests need a try
 * block. strToInt, integerPastRange and strToFloat take text converted by fromLatin1; readDouble
 * and readFloatArgument take the bytes as they are. The tests share no state and can run in any
 * order.
 */
#include "engine/error.h"
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

using namespace fractal;

// Blanks may lead but not follow, so "   30" reads as 30 and "30 " as nothing. Decimals must fit
// an int, but hexadecimal may fill all 32 bits and is then taken as signed: $FFFFFFFF gives -1,
// while $100000000 needs a 33rd bit and fails. Leading zeros don't count towards that width.
TEST(StrToInt, ReadsTheIntegerRules) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"30", 30},
        {"   30", 30},
        {"+7", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0X7fffffff", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"$0000000010", 16},
        {"0x000000000FFFFFFFF", -1},
        {"00000000000000000042", 42},
        {"$", std::nullopt},
        {"30 ", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"3,0", std::nullopt},
        {"3.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\t30", std::nullopt},
        {"+-3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strToInt(fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

// strToInt gives the same empty result for a number too large and for no number at all;
// integerPastRange tells them apart. The text must still be a proper integer: "99999999999 " ends
// in a blank and "1e30" has an exponent, so both are false despite their size.
TEST(StrToInt, TellsATooLargeIntegerFromText) {
    const struct {
        const char* text;
        bool pastRange;
    } cases[] = {
        {"99999999999", true},  {"  2147483648", true}, {"-2147483649", true},
        {"+99999999999", true}, {"$100000000", true},   {"0x1FFFFFFFF", true},
        {"2147483647", false},  {"30", false},          {"", false},
        {"-", false},           {"1e30", false},        {"99999999999 ", false},
        {"$", false},           {"3.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integerPastRange(fromLatin1(c.text)), c.pastRange) << '"' << c.text << '"';
}

// Unlike strToInt, blanks may stand on both sides here. Digits may be missing before or after the
// separator, and a lone "," is zero. EXPECT_EQ compares doubles exactly, so 0.1 must come out as
// the same double the compiler makes of it.
TEST(StrToFloat, ReadsTheUsersFormat) {
    const struct {
        const char* text;
        char separator;
        double value;
    } cases[] = {
        {"-0,5", ',', -0.5},
        {"0.5", '.', 0.5},
        {"  1,25  ", ',', 1.25},
        {"+3", ',', 3.0},
        {",5", ',', 0.5},
        {"5,", ',', 5.0},
        {",", ',', 0.0},
        {"1e3", ',', 1000.0},
        {"1,5E-2", ',', 0.015},
        {"2e+2", '.', 200.0},
        {"1e-400", '.', 0.0}, // underflow is no error
        {"1.7976931348623157e308", '.', DBL_MAX},
        {"0.1", '.', 0.1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strToFloat(fromLatin1(c.text), static_cast<char16_t>(c.separator)), c.value)
            << '"' << c.text << '"';
}

TEST(StrToFloat, RejectsOtherTextsWithTheWholeText) {
    const struct {
        const char* text;
        char separator;
    } cases[] = {
        {"-0,5", '.'}, {"0.5", ','}, {"", '.'},    {" ", '.'},     {"-", '.'},
        {"+", '.'},    {"1e", '.'},  {"e5", '.'},  {"1.2.3", '.'}, {"0x10", '.'},
        {"nan", '.'},  {"inf", '.'}, {"1 2", '.'}, {"\t1", '.'},   {"1,5", '.'},
        {"--1", '.'},  {"1e+", '.'}, {"abc", '.'}, {"1.5f", '.'},  {"$10", '.'},
    };
    for (const auto& c : cases) {
        try {
            strToFloat(fromLatin1(c.text), static_cast<char16_t>(c.separator));
            ADD_FAILURE() << '"' << c.text << "\" was accepted";
        } catch (const Error& e) {
            // The message quotes the text untrimmed, so a single blank is reported as ' '.
            EXPECT_EQ(e.what(),
                      "'" + std::string(c.text) + "' is not a valid floating point value");
        }
    }
}

// A well-formed number that is too large gets a message of its own, without the text. The
// separator is a comma throughout, which matters just for -1,8e308, a little below -DBL_MAX.
TEST(StrToFloat, BeyondADoubleOverflows) {
    for (const char* text : {"1e309", "-1,8e308", "1e99999"}) {
        try {
            strToFloat(fromLatin1(text), u',');
            ADD_FAILURE() << text << " was accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow") << text;
        }
    }
}

// Where strToFloat throws on overflow, readDouble gives an infinity of the right sign; yet the
// words for infinity and nan are refused as text.
TEST(ReadDouble, RoundsCorrectlyAndReadsTheWholeText) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.1", 0.1},
        {"-0", -0.0},
        {"5e-324", 5e-324},
        {"1.7976931348623157e308", DBL_MAX},
        {"1e999", INFINITY},
        {"-1e999", -INFINITY},
        {"1e-400", 0.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1\t", 1.0},
        {"0,5", std::nullopt},
        {"+2.5", 2.5},
        {"-.5e1", -5.0},
        {".", 0.0},
        {"+-1", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"1e", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = readDouble(c.text);
        // ASSERT leaves the test on a mismatch, so once read holds a value below, c.value holds
        // one too.
        ASSERT_EQ(read.has_value(), c.value.has_value()) << c.text;
        if (read) {
            // Comparing bits tells -0.0 from 0.0, which == would call equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(*c.value))
                << c.text;
        }
    }
}

TEST(ReadFloatArgument, NamesTheArgumentByItsBytes) {
    // The literals are split before the 5 because a hex escape takes in every hex digit that
    // follows: "\xab5" would be one escape.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1\xd9\xab"
         "5",
         "'1\xd9\xab"
         "5' is not a valid floating point value"},
        {"\xff", "'\xff' is not a valid floating point value"},
        {"nan", "'nan' is not a valid floating point value"},
        {"1e309", "Floating point overflow"},
    };
    for (const auto& c : cases) {
        try {
            readFloatArgument(c.text);
            ADD_FAILURE() << '"' << c.text << "\" was accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    EXPECT_EQ(readFloatArgument(" +0.5 "), 0.5);
}
