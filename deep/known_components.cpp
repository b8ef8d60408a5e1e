#include "deep/known_components.h"

#include "deep/ball.h"

#include <mpfr.h>

#include <optional>

namespace fractal {

namespace {

// Precise enough to settle every point but those within about 10^-30 of a boundary.
constexpr slong kBallPrecision = 128;

// A ball holding the exact rational, from its roundings down and up: MPFR rounds a quotient of
// millions of digits to 128 bits far faster than Arb divides them.
void enclose(Ball& ball, const mpq_class& exact) {
    mpfr_t low;
    mpfr_t high;
    mpfr_init2(low, kBallPrecision);
    mpfr_init2(high, kBallPrecision);
    mpfr_set_q(low, exact.get_mpq_t(), MPFR_RNDD);
    mpfr_set_q(high, exact.get_mpq_t(), MPFR_RNDU);
    arb_set_interval_mpfr(ball.get(), low, high, kBallPrecision);
    mpfr_clear(low);
    mpfr_clear(high);
}

// The disk and the cardioid in balls around c: true where every point of the balls lies in one,
// false where none lies in either, nothing where a boundary passes through them. The exact test
// on a coordinate of a million digits takes a second, as its products and their reductions are
// millions of digits long; the balls take microseconds.
std::optional<bool> inDiskOrCardioidBalls(const mpq_class& x, const mpq_class& y) {
    Ball bx;
    Ball by;
    enclose(bx, x);
    enclose(by, y);
    Ball y2;
    arb_sqr(y2.get(), by.get(), kBallPrecision);
    // (x + 1)^2 + y^2 - 1/16
    Ball disk;
    arb_add_ui(disk.get(), bx.get(), 1, kBallPrecision);
    arb_sqr(disk.get(), disk.get(), kBallPrecision);
    arb_add(disk.get(), disk.get(), y2.get(), kBallPrecision);
    Ball sixteenth;
    arb_set_d(sixteenth.get(), 1.0 / 16);
    arb_sub(disk.get(), disk.get(), sixteenth.get(), kBallPrecision);
    if (arb_is_nonpositive(disk.get()))
        return true;
    // 4 q (q + a) - y^2, with a = x - 1/4 and q = a^2 + y^2
    Ball a;
    arb_set_d(a.get(), 0.25);
    arb_sub(a.get(), bx.get(), a.get(), kBallPrecision);
    Ball q;
    arb_sqr(q.get(), a.get(), kBallPrecision);
    arb_add(q.get(), q.get(), y2.get(), kBallPrecision);
    Ball cardioid;
    arb_add(cardioid.get(), q.get(), a.get(), kBallPrecision);
    arb_mul(cardioid.get(), cardioid.get(), q.get(), kBallPrecision);
    arb_mul_2exp_si(cardioid.get(), cardioid.get(), 2);
    arb_sub(cardioid.get(), cardioid.get(), y2.get(), kBallPrecision);
    if (arb_is_nonpositive(cardioid.get()))
        return true;
    if (arb_is_positive(disk.get()) && arb_is_positive(cardioid.get()))
        return false;
    return std::nullopt;
}

} // namespace

bool inKnownPartOfTheSet(const mpq_class& x, const mpq_class& y) {
    if (sgn(y) == 0 && x >= -2 && x <= mpq_class(1, 4))
        return true;
    if (const std::optional<bool> settled = inDiskOrCardioidBalls(x, y))
        return *settled;
    const mpq_class y2 = y * y;
    const mpq_class shifted = x + 1;
    if (shifted * shifted + y2 <= mpq_class(1, 16))
        return true;
    const mpq_class a = x - mpq_class(1, 4);
    const mpq_class q = a * a + y2;
    return q * (q + a) * 4 <= y2;
}

// The doubles err by far less than the margin for every point within 4 of 0; past it, or for
// coordinates beyond the doubles (infinite, or NaN once subtracted), the answer is false.
bool nearKnownPartOfTheSet(double x, double y) {
    constexpr double kMargin = 1e-6;
    if (y == 0 && x >= -2 - kMargin && x <= 0.25 + kMargin)
        return true;
    const double y2 = y * y;
    if ((x + 1) * (x + 1) + y2 <= 1.0 / 16 + kMargin)
        return true;
    const double a = x - 0.25;
    const double q = a * a + y2;
    return q * (q + a) - y2 / 4 <= kMargin;
}

} // namespace fractal
