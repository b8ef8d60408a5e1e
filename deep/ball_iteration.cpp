#include "deep/ball_iteration.h"

namespace fractal {

namespace {

constexpr std::int64_t kStepsBetweenStopChecks = 1024;

// The ball's midpoint alone, its radius moved to the disk's: radius += |ball's radius|.
void takeMidpoint(Ball& ball, Mag& radius) {
    mag_add(radius.get(), radius.get(), ball.rad());
    mag_zero(ball.rad());
}

// The exact rationals as a complex midpoint, and the radius of a disk around it that holds them.
void setComplex(Ball& x, Ball& y, Mag& radius, const mpq_class& exactX, const mpq_class& exactY,
                slong precision) {
    setRational(x, exactX, precision);
    setRational(y, exactY, precision);
    mag_hypot(radius.get(), x.rad(), y.rad());
    mag_zero(x.rad());
    mag_zero(y.rad());
}

} // namespace

BallIteration::BallIteration(const DeepInputs& in, slong precision)
    : type_(in.type), maxIter_(in.maxIter), precision_(precision) {
    if (type_ == kMandelbrot) {
        arb_set_ui(bound_.get(), 4);
        mag_set_ui(boundRoot_.get(), 2);
        return;
    }
    setComplex(cx_, cy_, cRadius_, in.jx.rational(), in.jy.rational(), precision);
    // |c| from the balls that hold the exact origin, so that B's ball holds the exact B.
    Ball x, y, root;
    setRational(x, in.jx.rational(), precision);
    setRational(y, in.jy.rational(), precision);
    arb_hypot(bound_.get(), x.get(), y.get(), precision);
    arb_add_ui(bound_.get(), bound_.get(), 4, precision);
    arb_sqrt(bound_.get(), bound_.get(), precision);
    arb_sqrt(root.get(), bound_.get(), precision);
    arb_get_mag(boundRoot_.get(), root.get());
}

void BallIteration::start(const mpq_class& x, const mpq_class& y) {
    if (type_ == kMandelbrot) {
        setComplex(cx_, cy_, cRadius_, x, y, precision_);
        arb_zero(zx_.get());
        arb_zero(zy_.get());
        mag_zero(radius_.get());
    } else {
        setComplex(zx_, zy_, radius_, x, y, precision_);
    }
    square();
}

void BallIteration::square() {
    arb_sqr(xx_.get(), zx_.get(), precision_);
    arb_sqr(yy_.get(), zy_.get(), precision_);
    arb_add(modulus_.get(), xx_.get(), yy_.get(), precision_);
}

// z <- z^2 + c. For every z within r of the midpoint m and every c within c's radius of its
// midpoint, |z^2 + c - (m^2 + c's midpoint)| <= r (2|m| + r) + c's radius, and the midpoint's
// parts are computed in balls whose radii bound their rounding.
void BallIteration::step() {
    arb_mul(xy_.get(), zx_.get(), zy_.get(), precision_);
    arb_mul_2exp_si(xy_.get(), xy_.get(), 1);
    arb_sub(re_.get(), xx_.get(), yy_.get(), precision_);
    arb_add(re_.get(), re_.get(), cx_.get(), precision_);
    arb_add(im_.get(), xy_.get(), cy_.get(), precision_);

    arb_get_mag(size_.get(), zx_.get());
    arb_get_mag(term_.get(), zy_.get());
    mag_hypot(size_.get(), size_.get(), term_.get());
    mag_mul_2exp_si(size_.get(), size_.get(), 1);
    mag_add(size_.get(), size_.get(), radius_.get());
    mag_mul(radius_.get(), radius_.get(), size_.get());
    mag_add(radius_.get(), radius_.get(), cRadius_.get());

    arb_swap(zx_.get(), re_.get());
    arb_swap(zy_.get(), im_.get());
    takeMidpoint(zx_, radius_);
    takeMidpoint(zy_, radius_);
    square();
}

// Whether |z|^2 > B for every z of the disk, none, or some: with m the midpoint and r the radius,
// the disk's |z| run from |m| - r to |m| + r.
BallIteration::Test BallIteration::escapeTest() {
    arb_sub(difference_.get(), modulus_.get(), bound_.get(), precision_); // holds |m|^2 - B
    // Every |z| > sqrt(B) when |m| - r > sqrt(B), that is |m|^2 - B > r (2 sqrt(B) + r).
    mag_mul_2exp_si(term_.get(), boundRoot_.get(), 1);
    mag_add(term_.get(), term_.get(), radius_.get());
    mag_mul(term_.get(), term_.get(), radius_.get());
    arf_set_mag(margin_.mid(), term_.get());
    mag_zero(margin_.rad());
    if (arb_gt(difference_.get(), margin_.get()))
        return Test::Escapes;
    // Every |z| <= sqrt(B) when |m| + r <= sqrt(B), which |m|^2 - B <= -2 r sqrt(B) implies:
    // then r <= sqrt(B) / 2 and |m| <= sqrt(B) - r / 2 (square both sides).
    mag_mul(term_.get(), radius_.get(), boundRoot_.get());
    mag_mul_2exp_si(term_.get(), term_.get(), 1);
    arf_set_mag(margin_.mid(), term_.get());
    arf_neg(margin_.mid(), margin_.mid());
    if (arb_le(difference_.get(), margin_.get()))
        return Test::Stays;
    return Test::Undecided;
}

// Mandelbrot tests z' after each step; Julia tests z before it, since z' - c = z^2.
BallOutcome BallIteration::count(const mpq_class& x, const mpq_class& y, std::stop_token stop) {
    start(x, y);
    std::int64_t count = 0;
    for (; count <= maxIter_; ++count) {
        if (count % kStepsBetweenStopChecks == kStepsBetweenStopChecks - 1 && stop.stop_requested())
            return {BallOutcome::Kind::Stopped};
        if (type_ == kMandelbrot)
            step();
        const Test test = escapeTest();
        if (test == Test::Escapes)
            return {BallOutcome::Kind::Proven, count};
        if (test == Test::Undecided)
            return {BallOutcome::Kind::Undecided, count};
        if (type_ != kMandelbrot)
            step();
    }
    return {BallOutcome::Kind::Proven, count};
}

} // namespace fractal
