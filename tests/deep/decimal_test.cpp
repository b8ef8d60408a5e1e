/*
 * Pins down how decimals are read, printed, calculated with, compared and turned into rationals,
 * with no rounding allowed anywhere. Two tables drive the text tests: one pairs each input with
 * its normal printed form and reads that form back, the other lists inputs that must be refused
 * with one fixed message. The arithmetic tests build their operands mostly from text and compare
 * whole values, so they rely on parsing and equality being right.
 */
#include "deep/decimal.h"
#include "deep/deep_error.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

using namespace fractal;

namespace {

struct TextCase {
    const char* name;
    const char* input;
    const char* printed;
};

class DecimalText : public testing::TestWithParam<TextCase> {};

TEST_P(DecimalText, PrintsTheNumberExactlyAndReadsItBack) {
    const Decimal value = Decimal::parse(GetParam().input);
    EXPECT_EQ(value.text(), GetParam().printed);
    EXPECT_EQ(Decimal::parse(value.text()), value);
}

// The last two cases fix where printing switches to an exponent: 1e-21 has twenty zeros after the
// point and is still written out, 1e-22 would need twenty-one. Zero loses its sign, so "-0.000"
// prints as "0".
INSTANTIATE_TEST_SUITE_P(
    Decimals, DecimalText,
    testing::Values(
        TextCase{"Integer", "42", "42"}, TextCase{"NegativeFraction", "-2.1", "-2.1"},
        TextCase{"PlusSign", "+0.9", "0.9"}, TextCase{"LeadingPoint", ".5", "0.5"},
        TextCase{"TrailingPoint", "7.", "7"}, TextCase{"Zero", "-0.000", "0"},
        TextCase{"TrailingZerosDropped", "1.2500", "1.25"},
        TextCase{"LeadingZerosDropped", "000123.4", "123.4"},
        TextCase{"SmallExponent", "1.5e-3", "0.0015"}, TextCase{"CapitalExponent", "25E2", "2500"},
        TextCase{"DeepExponent", "-1.5e-300", "-1.5e-300"},
        TextCase{"LargeExponent", "3e40", "3e40"},
        TextCase{"ManyDigits",
                 "-0.04947002906310409375169222672735361187457124882248793181049402326421947",
                 "-0.04947002906310409375169222672735361187457124882248793181049402326421947"},
        TextCase{"ManyDigitsDeep", "1.23456789012345678901234567890e-1000",
                 "1.2345678901234567890123456789e-1000"},
        TextCase{"TwentyZerosStayPositional", "1e-21", "0.000000000000000000001"},
        TextCase{"MoreZerosTakeAnExponent", "1e-22", "1e-22"}),
    testsupport::caseName);

struct RejectCase {
    const char* name;
    const char* input;
};

class DecimalRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(DecimalRejects, WhatIsNotADecimal) {
    try {
        // An exception that is not an Error escapes the catch below and fails the test too, so a
        // library exception cannot pass for a proper refusal.
        Decimal::parse(GetParam().input);
        FAIL() << "read " << GetParam().input;
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), kNotADecimal);
    }
}

// The exponent is tested in two ways: 1e-1000001 is easily held in an integer but refused for its
// size, while the last case exceeds even a signed 64-bit integer, so its digits cannot simply be
// accumulated unchecked.
INSTANTIATE_TEST_SUITE_P(
    Decimals, DecimalRejects,
    testing::Values(RejectCase{"Empty", ""}, RejectCase{"SignAlone", "-"},
                    RejectCase{"PointAlone", "."}, RejectCase{"TwoPoints", "1.2.3"},
                    RejectCase{"ExponentWithoutDigits", "1e"}, RejectCase{"Letters", "0x10"},
                    RejectCase{"Space", "1 "}, RejectCase{"Comma", "1,5"},
                    RejectCase{"Infinity", "inf"},
                    RejectCase{"ExponentBeyondTheLimit", "1e-1000001"},
                    RejectCase{"ExponentOverflowing", "1e99999999999999999999"}),
    testsupport::caseName);

TEST(DecimalArithmetic, SumsDifferencesAndProductsAreExact) {
    const Decimal a = Decimal::parse("0.1"), b = Decimal::parse("0.2");
    EXPECT_EQ(a + b, Decimal::parse("0.3"));
    EXPECT_EQ(b - a, a);
    // The 1 of 1e-300 is the 300th digit after the point, hence 299 zeros between the two ones.
    EXPECT_EQ(Decimal::parse("1e-300") + Decimal(1),
              Decimal::parse("1." + std::string(299, '0') + "1"));
    EXPECT_EQ(Decimal::parse("-2.5") * 3, Decimal::parse("-7.5"));
    EXPECT_EQ(Decimal::parse("2.5") * 0, Decimal());
}

// A quotient ends when the divisor divides some power of ten: 3 / 500 is 6 / 1000, and 1 / 400 is
// 25 / 10000. The result may need more digits than the dividend, as -1e-300 / 2 = -5e-301 does.
TEST(DecimalArithmetic, DividesExactlyByDivisorsOfPowersOfTen) {
    EXPECT_EQ(Decimal(3).dividedBy(500), Decimal::parse("0.006"));
    EXPECT_EQ(Decimal(1).dividedBy(400), Decimal::parse("0.0025"));
    EXPECT_EQ(Decimal::parse("-1e-300").dividedBy(2), Decimal::parse("-5e-301"));
    EXPECT_EQ(Decimal(7).dividedBy(-4), Decimal::parse("-1.75"));
    EXPECT_EQ(Decimal(3).dividedBy(500) * 500, Decimal(3));
    // One third has no finite decimal form, so it throws rather than rounds, with the same
    // exception type as division by zero.
    EXPECT_THROW(Decimal(1).dividedBy(3), std::invalid_argument);
    EXPECT_THROW(Decimal(1).dividedBy(0), std::invalid_argument);
}

TEST(DecimalArithmetic, OrdersByValueWhateverTheExponents) {
    EXPECT_LT(Decimal::parse("-1e-300"), Decimal());
    EXPECT_LT(Decimal::parse("1e-300"), Decimal::parse("1.0000000000001e-300"));
    EXPECT_GT(Decimal::parse("2"), Decimal::parse("1.99999999999999999999999"));
    // Equal values written with different digits must compare as equal; if 0.50 ranked above .5,
    // this would fail.
    EXPECT_LE(Decimal::parse("0.50"), Decimal::parse(".5"));
}

TEST(DecimalArithmetic, TheRationalIsTheExactValue) {
    // -2125 / 1000 reduces to -17 / 8. GMP compares rationals correctly only in lowest terms, so
    // the expected value is given reduced.
    EXPECT_EQ(Decimal::parse("-2.125").rational(), mpq_class(-17, 8));
    EXPECT_EQ(Decimal::parse("1.5e3").rational(), mpq_class(1500));
}

} // namespace
