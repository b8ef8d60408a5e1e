#include "deep/ball_iteration.h"

#include "engine/color_value.h"

#include <algorithm>
#include <cmath>

namespace fractal {

namespace {

constexpr std::int64_t kStepsBetweenStopChecks = 1024;

constexpr std::int64_t kFirstKept = 16; // the step whose z is kept first for near returns
constexpr double kNearReturn = 0x1p-30; // a return within it tries the proof
constexpr double kFarReturn = 0x1p-10;  // none within it ends a trial
constexpr double kRetryCloser = 0x1p-10;
constexpr std::int64_t kFirstTrial = 256; // from this step on

// error += the rounding of the MPFR result just computed, at most half an ulp: 2^(e - p - 1)
// for a result in [2^(e-1), 2^e) at precision p. An exact result (ternary 0) adds nothing.
void addRounding(Mag& error, int ternary, mpfr_srcptr result) {
    if (ternary != 0)
        mag_add_ui_2exp_si(error.get(), error.get(), 1,
                           mpfr_get_exp(result) - mpfr_get_prec(result) - 1);
}

// At least |x|: its leading bits rounded away from zero, scaled.
void setUpperBound(Mag& bound, mpfr_srcptr x) {
    long exponent = 0;
    const double leading = mpfr_get_d_2exp(&exponent, x, MPFR_RNDA);
    mag_set_d(bound.get(), std::fabs(leading));
    mag_mul_2exp_si(bound.get(), bound.get(), exponent);
}

} // namespace

BallIteration::BallIteration(const DeepInputs& in, slong precision)
    : type_(in.type), maxIter_(in.maxIter), precision_(precision), cx_(precision), cy_(precision),
      zx_(precision), zy_(precision), xx_(precision), yy_(precision), xy_(precision),
      re_(precision), im_(precision) {
    if (type_ != kMandelbrot)
        setRoundedPoint(cx_, cy_, cRadius_, in.jx.rational(), in.jy.rational());
    setEscapeBound(bound_, in, precision);
    Ball root;
    arb_sqrt(root.get(), bound_.get(), precision);
    arb_get_mag(boundRoot_.get(), root.get());
    arb_get_mag_lower(boundLow_.get(), bound_.get());
    interior_ = std::make_unique<InteriorProof>(precision, boundLow_.get());
}

void BallIteration::start(const mpq_class& x, const mpq_class& y) {
    if (type_ == kMandelbrot) {
        setRoundedPoint(cx_, cy_, cRadius_, x, y);
        mpfr_set_zero(zx_.get(), 1);
        mpfr_set_zero(zy_.get(), 1);
        mag_zero(radius_.get());
    } else {
        setRoundedPoint(zx_, zy_, radius_, x, y);
    }
    square();
    nextKept_ = kFirstKept;
    period_ = 0;
    lastBest_ = INFINITY;
    failedBest_ = INFINITY;
}

void BallIteration::square() {
    mag_zero(squaresError_.get());
    addRounding(squaresError_, mpfr_sqr(xx_.get(), zx_.get(), MPFR_RNDN), xx_.get());
    addRounding(squaresError_, mpfr_sqr(yy_.get(), zy_.get(), MPFR_RNDN), yy_.get());
    setUpperBound(size_, zx_.get());
    setUpperBound(term_, zy_.get());
    mag_hypot(size_.get(), size_.get(), term_.get());
}

// z <- z^2 + c. For every z within r of the midpoint m and every c within c's radius of its
// midpoint, |z^2 + c - (m^2 + c's midpoint)| <= r (2|m| + r) + c's radius; the new midpoint
// is m^2 + c's midpoint but for the roundings, each added to the radius.
void BallIteration::step() {
    mag_set(rounding_.get(), squaresError_.get());
    const int product = mpfr_mul(xy_.get(), zx_.get(), zy_.get(), MPFR_RNDN);
    mpfr_mul_2ui(xy_.get(), xy_.get(), 1, MPFR_RNDN);
    addRounding(rounding_, product, xy_.get()); // twice the product's rounding, exactly
    addRounding(rounding_, mpfr_sub(re_.get(), xx_.get(), yy_.get(), MPFR_RNDN), re_.get());
    addRounding(rounding_, mpfr_add(re_.get(), re_.get(), cx_.get(), MPFR_RNDN), re_.get());
    addRounding(rounding_, mpfr_add(im_.get(), xy_.get(), cy_.get(), MPFR_RNDN), im_.get());

    mag_mul_2exp_si(term_.get(), size_.get(), 1);
    mag_add(term_.get(), term_.get(), radius_.get());
    mag_mul(radius_.get(), radius_.get(), term_.get());
    mag_add(radius_.get(), radius_.get(), cRadius_.get());
    mag_add(radius_.get(), radius_.get(), rounding_.get());

    mpfr_swap(zx_.get(), re_.get());
    mpfr_swap(zy_.get(), im_.get());
    square();
}

// Whether |z|^2 > B for every z of the disk, none, or some: most steps are far inside, where
// (|m| + r)^2 <= B in mag_t says so.
BallIteration::Test BallIteration::escapeTest() {
    mag_add(term_.get(), size_.get(), radius_.get());
    mag_mul(term_.get(), term_.get(), term_.get());
    if (mag_cmp(term_.get(), boundLow_.get()) <= 0)
        return Test::Stays;
    return escapeTestInBalls();
}

// The same in balls around the exact midpoint m, with r the radius: the disk's |z| run from
// |m| - r to |m| + r.
BallIteration::Test BallIteration::escapeTestInBalls() {
    arf_set_mpfr(ballX_.mid(), zx_.get());
    mag_zero(ballX_.rad());
    arf_set_mpfr(ballY_.mid(), zy_.get());
    mag_zero(ballY_.rad());
    arb_sqr(ballX_.get(), ballX_.get(), precision_);
    arb_sqr(ballY_.get(), ballY_.get(), precision_);
    arb_add(modulus_.get(), ballX_.get(), ballY_.get(), precision_);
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

// Whether the orbit, inside the bound at this step and every one before, is proven to stay so:
// at each step 2^k, the proof for the period of the nearest return since step 2^(k-1), if it
// came near; then z kept for the next. Far: no return within 2^-10 over the last 2^(k-1) steps,
// from step kFirstTrial on, where an orbit that settles on a short cycle has long come back.
BallIteration::Cycle BallIteration::watchCycle(std::int64_t count) {
    if (count == nextKept_) {
        // Near, nearer than the window before came by half (converging), and, after a proof that
        // failed, nearer by 2^-10 than it was then: an orbit that only shadows a cycle for a while
        // is not tried again at every window.
        const bool returned = period_ > 0 && best_ < kNearReturn && best_ <= lastBest_ / 2 &&
                              best_ < failedBest_ * kRetryCloser;
        lastBest_ = best_;
        if (returned) {
            if (interior_->staysForever({zx_.get(), zy_.get(), radius_.get()},
                                        {cx_.get(), cy_.get(), cRadius_.get()}, period_))
                return Cycle::Settled;
            failedBest_ = best_;
        }
        const bool far = count >= kFirstTrial && (period_ == 0 || best_ > kFarReturn);
        keptX_ = mpfr_get_d(zx_.get(), MPFR_RNDN);
        keptY_ = mpfr_get_d(zy_.get(), MPFR_RNDN);
        best_ = INFINITY;
        period_ = 0;
        nextKept_ = 2 * count;
        return far ? Cycle::Far : Cycle::Watching;
    }
    if (count < kFirstKept)
        return Cycle::Watching;
    const double distance = std::max(std::fabs(mpfr_get_d(zx_.get(), MPFR_RNDN) - keptX_),
                                     std::fabs(mpfr_get_d(zy_.get(), MPFR_RNDN) - keptY_));
    if (distance < best_) {
        best_ = distance;
        period_ = count - nextKept_ / 2;
    }
    return Cycle::Watching;
}

// Mandelbrot tests z' after each step; Julia tests z before it, since z' - c = z^2.
BallOutcome BallIteration::count(const mpq_class& x, const mpq_class& y, std::stop_token stop,
                                 std::int64_t stepLimit, bool cycles) {
    start(x, y);
    std::int64_t count = 0;
    for (; count <= maxIter_; ++count) {
        if (count == stepLimit)
            return {BallOutcome::Kind::Undecided, count};
        if (count % kStepsBetweenStopChecks == kStepsBetweenStopChecks - 1 && stop.stop_requested())
            return {BallOutcome::Kind::Stopped};
        if (type_ == kMandelbrot)
            step();
        const Test test = escapeTest();
        if (test == Test::Escapes)
            return {BallOutcome::Kind::Proven, count};
        if (test == Test::Undecided)
            return {BallOutcome::Kind::Undecided, count};
        const Cycle cycle = cycles ? watchCycle(count) : Cycle::Watching;
        if (cycle == Cycle::Settled)
            return {BallOutcome::Kind::Proven, neverEscapedCount(maxIter_)};
        if (cycle == Cycle::Far && stepLimit != kNoLimit)
            return {BallOutcome::Kind::Undecided, count};
        if (type_ != kMandelbrot)
            step();
    }
    return {BallOutcome::Kind::Proven, count};
}

} // namespace fractal
