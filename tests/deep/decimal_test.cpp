/*
 * Exercises exact decimal numbers, each a whole mantissa times a power of ten, from text through
 * arithmetic to GMP rationals. Three table-driven suites pass their rows through parse, checking
 * in turn the printed form, the refusal of malformed text, and the limits on size, fineness and
 * digit count. The plain tests build values by parse or straight from a mantissa and exponent, and
 * compare results exactly, with no tolerance. Many of their expected values are themselves parsed,
 * so they lean on what the tables check.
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
    // The canonical spelling, which may differ from the input: no plus sign, no needless zeros and
    // no signed zero, so "-0.000" prints as "0".
    const char* printed;
};

class DecimalText : public testing::TestWithParam<TextCase> {};

TEST_P(DecimalText, PrintsTheNumberExactlyAndReadsItBack) {
    const Decimal value = Decimal::parse(GetParam().input);
    EXPECT_EQ(value.text(), GetParam().printed);
    // Catches a printed form that lost a digit or shifted the exponent, even if the table's
    // expected text had the same slip.
    EXPECT_EQ(Decimal::parse(value.text()), value);
}

// The last two rows pin where positional notation ends: 1e-21 has twenty zeros after the point and
// is written out, 1e-22 has twenty-one and takes an exponent. On the large side 25E2 is written
// out as 2500, while 3e40 keeps its exponent.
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
        Decimal::parse(GetParam().input);
        // Reached only when parse returns; without it a malformed text that was accepted would
        // pass unnoticed.
        FAIL() << "read " << GetParam().input;
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), kNotADecimal);
    }
}

// Several rows, such as "1e", "0x10" and "1 ", begin with a valid number, so parse must refuse a
// text it cannot read to its very end.
INSTANTIATE_TEST_SUITE_P(Decimals, DecimalRejects,
                         testing::Values(RejectCase{"Empty", ""}, RejectCase{"SignAlone", "-"},
                                         RejectCase{"PointAlone", "."},
                                         RejectCase{"TwoPoints", "1.2.3"},
                                         RejectCase{"ExponentWithoutDigits", "1e"},
                                         RejectCase{"Letters", "0x10"}, RejectCase{"Space", "1 "},
                                         RejectCase{"Comma", "1,5"}, RejectCase{"Infinity", "inf"}),
                         testsupport::caseName);

// The depth rule at its edges, on texts as long as the limits allow: every one is read or refused
// after one pass over its digits, a million of them in well under a second.
struct LimitCase {
    const char* name;
    std::string input;
    std::string refusal; // empty: read, and printed back as read
};

class DecimalLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(DecimalLimits, AreCheckedOnTheDigitsAsTyped) {
    const LimitCase& c = GetParam();
    try {
        const Decimal value = Decimal::parse(c.input);
        // Runs only if parse accepted the text, so a row that expects a refusal fails here.
        EXPECT_EQ(c.refusal, "") << "read " << c.name;
        EXPECT_TRUE(value.inRange());
        EXPECT_EQ(Decimal::parse(value.text()), value);
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), c.refusal);
    }
}

const std::string kTooLarge = "is too large (limit: below 1e1000000)";
const std::string kTooFine = "has digits too fine (limit: none below 1e-1000000)";
// A million digits after the point, the last of them at 1e-1000000, the finest place allowed.
const std::string kMillionDigits = "0." + std::string(999999, '7') + "1";

// The limits bear on the value, not the spelling: 10.00e999999 equals 1e1000000 and is refused,
// while ten million trailing zeros after 0.3 do not count as digits. 1.5e-1000000 fails because
// its 5 stands at 1e-1000001. Ten million threes are also too fine, but the digit count is what
// gets reported.
INSTANTIATE_TEST_SUITE_P(
    Decimals, DecimalLimits,
    testing::Values(LimitCase{"LargestPowerOfTen", "1e999999", ""},
                    LimitCase{"NinesBelowTheLimit", "9e999999", ""},
                    LimitCase{"TheLimitItself", "1e1000000", kTooLarge},
                    LimitCase{"TheLimitWithZerosTyped", "10.00e999999", kTooLarge},
                    LimitCase{"FinestDigit", "-1e-1000000", ""},
                    LimitCase{"FinerThanTheLimit", "1.5e-1000000", kTooFine},
                    LimitCase{"ExponentOverflowing", "1e99999999999999999999", kTooLarge},
                    LimitCase{"NegativeExponentOverflowing", "1e-99999999999999999999", kTooFine},
                    LimitCase{"MillionDigitFraction", kMillionDigits, ""},
                    LimitCase{"TenMillionTrailingZeros", "0.3" + std::string(10000000, '0'), ""},
                    LimitCase{"TenMillionZerosBeforeThePoint", "3" + std::string(10000000, '0'),
                              kTooLarge},
                    LimitCase{"TenMillionDigits", "0." + std::string(10000000, '3'),
                              "has too many digits (limit 2000000)"}),
    testsupport::caseName);

TEST(DecimalLimits, ArithmeticOnAMillionDigitsStaysNearLinear) {
    // Sums that end in a million zeros, and a product by a power of ten: each normalises by
    // counting the zeros once (one at a time, this took minutes).
    const Decimal big = Decimal::parse("1e-999999");
    // The last digits give 1 + 9 = 10, and each place before them 7 + 2 + 1 = 10, so the carry
    // runs through all million places and leaves exactly 1.
    const Decimal sum =
        Decimal::parse(kMillionDigits) + Decimal::parse("0." + std::string(999999, '2') + "9");
    EXPECT_EQ(sum, Decimal(1));
    EXPECT_EQ((big * 1000).dividedBy(1000), big);
    EXPECT_EQ(Decimal(mpz_class("1" + std::string(1000000, '0')), -1000000), Decimal(1));
    // The constructor accepts exponents that parse would refuse; inRange is what tells them apart.
    EXPECT_FALSE(Decimal(mpz_class(1), -1000001).inRange());
    EXPECT_FALSE(Decimal(mpz_class(1), 1000000).inRange());
    EXPECT_TRUE(Decimal(mpz_class(-9), 999999).inRange());
}

TEST(DecimalArithmetic, SumsDifferencesAndProductsAreExact) {
    const Decimal a = Decimal::parse("0.1"), b = Decimal::parse("0.2");
    EXPECT_EQ(a + b, Decimal::parse("0.3"));
    EXPECT_EQ(b - a, a);
    // The sum needs 300 places after the point, far more than a double holds, so any rounding
    // would lose the final 1.
    EXPECT_EQ(Decimal::parse("1e-300") + Decimal(1),
              Decimal::parse("1." + std::string(299, '0') + "1"));
    EXPECT_EQ(Decimal::parse("-2.5") * 3, Decimal::parse("-7.5"));
    EXPECT_EQ(Decimal::parse("2.5") * 0, Decimal());
}

TEST(DecimalArithmetic, DividesExactlyByDivisorsOfPowersOfTen) {
    // 500 divides 1000, so 3/500 = 6/1000 ends after three places.
    EXPECT_EQ(Decimal(3).dividedBy(500), Decimal::parse("0.006"));
    EXPECT_EQ(Decimal(1).dividedBy(400), Decimal::parse("0.0025"));
    EXPECT_EQ(Decimal::parse("-1e-300").dividedBy(2), Decimal::parse("-5e-301"));
    EXPECT_EQ(Decimal(7).dividedBy(-4), Decimal::parse("-1.75"));
    EXPECT_EQ(Decimal(3).dividedBy(500) * 500, Decimal(3));
    // A third has no finite decimal expansion, so the division throws instead of rounding; a zero
    // divisor throws the same type.
    EXPECT_THROW(Decimal(1).dividedBy(3), std::invalid_argument);
    EXPECT_THROW(Decimal(1).dividedBy(0), std::invalid_argument);
}

TEST(DecimalArithmetic, OrdersByValueWhateverTheExponents) {
    EXPECT_LT(Decimal::parse("-1e-300"), Decimal());
    EXPECT_LT(Decimal::parse("1e-300"), Decimal::parse("1.0000000000001e-300"));
    // Here the larger value has the far smaller mantissa, so comparing mantissas without aligning
    // exponents would get it wrong.
    EXPECT_GT(Decimal::parse("2"), Decimal::parse("1.99999999999999999999999"));
    EXPECT_LE(Decimal::parse("0.50"), Decimal::parse(".5"));
}

TEST(DecimalArithmetic, TheRationalIsTheExactValue) {
    // -2125/1000 reduces by 125 to -17/8.
    EXPECT_EQ(Decimal::parse("-2.125").rational(), mpq_class(-17, 8));
    EXPECT_EQ(Decimal::parse("1.5e3").rational(), mpq_class(1500));
}

// In lowest terms, as GMP's arithmetic needs, with the factors of 2 or of 5 the mantissa shares
// with the power of ten taken out, up to all of them or all of the power's. Twice over, with more
// long powers than a thread keeps: the second time partly from the powers kept.
TEST(DecimalArithmetic, TheRationalIsInLowestTerms) {
    for (int round = 0; round < 2; ++round)
        for (const std::string text :
             {"-2.125",     "0.5",     "-0.2",       "625e-3",   "1024e-3",    "3e-7",
              "-7.8125e-3", "5e-1000", "-6.4e-1000", "0.390625", "-78125e-2",  "1e-999999",
              "9e-999999",  "0",       "12e5",       "3e-5000",  "-625e-6000", "2.5e-7000",
              "1024e-8000", "7e4100",  "1e-999999"}) {
            const Decimal decimal = Decimal::parse(text);
            mpq_class expected(decimal.mantissa());
            if (decimal.exponent() < 0) {
                mpz_class power;
                mpz_ui_pow_ui(power.get_mpz_t(), 10,
                              static_cast<unsigned long>(-decimal.exponent()));
                // Building an mpq_class from two integers does not reduce it, so the fraction
                // stays as written until canonicalize below.
                expected = mpq_class(decimal.mantissa(), power);
            } else {
                for (std::int64_t k = 0; k < decimal.exponent(); ++k)
                    expected *= 10;
            }
            expected.canonicalize();
            const mpq_class rational = decimal.rational();
            // Numerator and denominator are compared apart, so an unreduced result shows up
            // directly: 1024e-3 must give 128/125, and 0.390625 must give 25/64.
            EXPECT_EQ(rational.get_num(), expected.get_num()) << text;
            EXPECT_EQ(rational.get_den(), expected.get_den()) << text;
        }
}

} // namespace
