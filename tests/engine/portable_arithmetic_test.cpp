// The portable arithmetic against the x87 unit, bit for bit: every operation the engine uses, on
// operands drawn across the whole range, and whole steps and escape tests.
#include "engine/double_step.h"
#include "engine/escape.h"
#include "engine/portable_extended.h"
#include "tests/support/step_samples.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

using namespace fractal;

namespace {

// The register's fields: a 64-bit mantissa with its leading bit, then sign and biased exponent.
struct X87Fields {
    std::uint64_t mantissa;
    unsigned sign;
    int exponent;
};

X87Fields fieldsOf(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    X87Fields fields{};
    std::memcpy(&fields.mantissa, bytes, 8);
    const unsigned top = bytes[8] | unsigned{bytes[9]} << 8;
    fields.sign = top >> 15;
    fields.exponent = static_cast<int>(top & 0x7fff);
    return fields;
}

PortableExtended portable(long double value) {
    if (std::isnan(value) || std::isinf(value))
        return PortableExtended(static_cast<double>(value));
    const X87Fields fields = fieldsOf(value);
    if (fields.mantissa == 0)
        return PortableExtended(fields.sign ? -0.0 : 0.0);
    return PortableExtended::fromParts(fields.sign, fields.mantissa, fields.exponent - 16383 - 63);
}

// The same value in an x87 register; the builds that compute with the portable arithmetic hold
// their escape bounds in it.
[[maybe_unused]] long double x87(long double value) {
    return value;
}
[[maybe_unused]] long double x87(const PortableExtended& value) {
    if (value.isNan() || value.isInfinite())
        return static_cast<double>(value);
    const long double magnitude =
        std::ldexp(static_cast<long double>(value.mantissa()), value.exponent());
    return value.sign() ? -magnitude : magnitude;
}

// Equal values with equal signs (zeros and infinities included), or both NaN.
bool same(const PortableExtended& got, long double expected) {
    if (std::isnan(expected))
        return got.isNan();
    if (std::isinf(expected))
        return got.isInfinite() && got.sign() == (expected < 0);
    const PortableExtended want = portable(expected);
    return !got.isNan() && !got.isInfinite() && got.sign() == want.sign() &&
           got.mantissa() == want.mantissa() &&
           (got.mantissa() == 0 || got.exponent() == want.exponent());
}

// The same double, or NaN both (which NaN the x87 unit makes is not the engine's concern).
bool sameDouble(double a, double b) {
    return sameBits(a, b) || (std::isnan(a) && std::isnan(b));
}

std::string show(long double value) {
    std::ostringstream text;
    text.precision(21);
    text << value << " (" << std::hexfloat << value << ")";
    return text.str();
}

// Extended operands: full 64-bit mantissas and short ones, at exponents from far below the
// double range to far above it, pairs close together for cancellation, and the values at the
// edges (zeros, infinities, the double range's ends and rounding points).
class Operands {
  public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    long double next(int kind) {
        switch (kind) {
        case 0: // anywhere a step's values can reach, and past the double range both ways
            return signed_(std::ldexp(fullMantissa(), exponent(-1200, 1200)));
        case 1: // short mantissas at nearby exponents: exact results and ties
            return signed_(std::ldexp(static_cast<long double>(random_() >> (64 - exponent(1, 20))),
                                      exponent(-8, 8)));
        case 2: // doubles, as variables hold them
            return signed_(std::ldexp(static_cast<long double>(static_cast<double>(fullMantissa())),
                                      exponent(-60, 60)));
        default:
            return edge();
        }
    }

    // Any 64-bit integer, of any length.
    std::int64_t integer() { return static_cast<std::int64_t>(random_()) >> (random_() % 64); }

    // A value a few units of the last place from `near`: sums and differences that cancel.
    long double close(long double near) {
        long double value = near;
        const int steps = static_cast<int>(random_() % 5);
        for (int k = 0; k < steps; ++k)
            value = std::nextafter(value, random_() & 1 ? HUGE_VALL : -HUGE_VALL);
        return random_() & 1 ? value : -value;
    }

  private:
    long double fullMantissa() {
        return std::ldexp(static_cast<long double>(random_() | std::uint64_t{1} << 63), -63);
    }
    int exponent(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    long double signed_(long double value) { return random_() & 1 ? -value : value; }
    long double edge() {
        const long double values[] = {
            0.0L, 1.0L, 2.0L, 4.0L, 0.5L, 65535.0L, HUGE_VALL, DBL_MAX,
            // just below and above the largest double's rounding edge
            std::ldexp(1.0L, 1024) - std::ldexp(1.0L, 970), std::ldexp(1.0L, 1024),
            std::nextafter(std::ldexp(1.0L, 1024) - std::ldexp(1.0L, 970), 0.0L), DBL_MIN,
            DBL_TRUE_MIN, std::ldexp(1.0L, -1075), std::ldexp(3.0L, -1076),
            std::nextafter(std::ldexp(1.0L, -1075), 1.0L), std::ldexp(1.0L, -1076),
            std::ldexp(1.5L, -1050), // halfway on the subnormal grid
            std::nextafter(DBL_MIN, 0.0L), 0.5L + std::ldexp(1.0L, -54), 2.5L, 3.5L,
            std::ldexp(1.0L, 63), std::ldexp(1.0L, 62) + 0.5L};
        return signed_(values[random_() % std::size(values)]);
    }

    std::mt19937_64 random_;
};

TEST(PortableArithmetic, EveryOperationGivesTheX87Result) {
    Operands operands(20261215);
    constexpr int kPairs = 1 << 21;
    long failures = 0;
    for (int n = 0; n < kPairs && failures < 10; ++n) {
        const long double a = operands.next(n % 4);
        const long double b = n % 3 == 0 ? operands.close(a) : operands.next(n / 4 % 4);
        const PortableExtended pa = portable(a), pb = portable(b);
        const auto check = [&](const char* what, bool ok) {
            if (!ok) {
                ++failures;
                ADD_FAILURE() << what << " of " << show(a) << " and " << show(b);
            }
        };
        check("sum", same(pa + pb, a + b));
        check("difference", same(pa - pb, a - b));
        check("product", same(pa * pb, a * b));
        check("quotient", same(pa / pb, a / b));
        check("square root", same(sqrt(pa), std::sqrt(a)));
        check("<=", (pa <= pb) == (a <= b));
        check("<", (pa < pb) == (a < b));
        check("==", (pa == pb) == (a == b));
        check("double", sameDouble(static_cast<double>(pa), static_cast<double>(a)));
        check("integer", roundEven(pa) == std::llrint(a));
        // And back: a double and an integer convert exactly.
        const double stored = static_cast<double>(a);
        check("from double", same(PortableExtended(stored), static_cast<long double>(stored)));
        const std::int64_t whole = operands.integer();
        check("from integer", same(PortableExtended(whole), static_cast<long double>(whole)));
    }
}

TEST(PortableArithmetic, EveryStepAndEscapeTestGivesTheX87Result) {
    Samples samples(20261216);
    constexpr int kSteps = 1 << 21;
    long outsides = 0, overflows = 0, open = 0;
    for (int n = 0; n < kSteps; ++n) {
        const Sample drawn = samples.next(n % 10);
        const EscapeTestIn<long double> hardware(drawn.test.ox, drawn.test.oy,
                                                 x87(drawn.test.bound));
        const EscapeTestIn<PortableExtended> test(drawn.test.ox, drawn.test.oy,
                                                  portable(hardware.bound));
        const bool out = outsideIn(drawn.z.zx, drawn.z.zy, hardware);
        ASSERT_EQ(outsideIn(drawn.z.zx, drawn.z.zy, test), out)
            << "z = (" << drawn.z.zx << ", " << drawn.z.zy << "), centre (" << drawn.test.ox << ", "
            << drawn.test.oy << ")";
        outsides += out;

        open += stepInDoubles(drawn.z.zx, drawn.z.zy, drawn.z.cx, drawn.z.cy).unsure;
        Orbit x87 = drawn.z, soft = drawn.z;
        advanceIn<long double>(x87);
        advanceIn<PortableExtended>(soft);
        ASSERT_TRUE(sameDouble(soft.zx, x87.zx) && sameDouble(soft.zy, x87.zy))
            << "z = (" << drawn.z.zx << ", " << drawn.z.zy << "), c = (" << drawn.z.cx << ", "
            << drawn.z.cy << "): (" << soft.zx << ", " << soft.zy << ") != (" << x87.zx << ", "
            << x87.zy << ")";
        overflows += std::isinf(x87.zx) || std::isinf(x87.zy);
        // Where the next escape test is close, the exact one decides: compare it there too.
        ASSERT_EQ(outsideIn(x87.zx, x87.zy, test), outsideIn(x87.zx, x87.zy, hardware));
    }
    // The draws reached both sides of the escape circle and the overflow, and both the step in
    // double arithmetic and the exact one that takes what it leaves open.
    EXPECT_GT(outsides, kSteps / 20);
    EXPECT_GT(overflows, kSteps / 50);
    EXPECT_GT(open, kSteps / 20);
    EXPECT_LT(open, kSteps / 2);
}

TEST(PortableArithmetic, TheEscapeTestsFirstLookLeavesPointsOnTheCircleToTheExactTest) {
    // |z|^2 is 4 to within a unit of the last place: only the extended sum tells.
    struct Case {
        double zx, zy;
    };
    const Case cases[] = {
        {2, 0},     {0, -2},     {std::nextafter(2.0, 3.0), 0},  {std::nextafter(2.0, 0.0), 0},
        {1.2, 1.6}, {-1.2, 1.6}, {std::nextafter(1.2, 2.0), 1.6}};
    const EscapeTestIn<PortableExtended> soft;
    const EscapeTestIn<long double> x87;
    for (const Case& c : cases)
        EXPECT_EQ(outsideIn(c.zx, c.zy, soft), outsideIn(c.zx, c.zy, x87)) << c.zx << ", " << c.zy;
}

} // namespace
