/*
 * Tries to prove that a disk around z maps into itself after one period without leaving the escape
 * bound. staysForever first runs iterate with z's own radius, then, if the orbit looks
 * contracting, with up to three larger radii. iterate alternates insideBound and step, which share
 * member scratch values, so insideBound must run first: step reads the size_ it leaves for the
 * same midpoint. Midpoints round to nearest and their errors go into upper-bound radii, so false
 * means only that no proof was found.
 */
#include "deep/interior_proof.h"

#include <cmath>

namespace fractal {

namespace {

constexpr int kRadiiTried = 3; // d / (1 - Λ) times 2, 8 and 32

// error += half an ulp of the MPFR result just computed, unless it was exact.
void addRounding(Mag& error, int ternary, mpfr_srcptr result) {
    // An exact result may be zero, which has no exponent to read. For 1.5 at 53 bits the exponent
    // is 1, so 2^(1 - 53 - 1) = 2^-53 is added.
    if (ternary != 0)
        mag_add_ui_2exp_si(error.get(), error.get(), 1,
                           mpfr_get_exp(result) - mpfr_get_prec(result) - 1);
}

// bound += at least |x|.
void addUpperBound(Mag& bound, mpfr_srcptr x, Mag& scratch) {
    long exponent = 0;
    // Splitting off the exponent admits values far below a double's range, and rounding away from
    // zero keeps the result from falling under |x|.
    const double leading = mpfr_get_d_2exp(&exponent, x, MPFR_RNDA);
    mag_set_d(scratch.get(), std::fabs(leading));
    mag_mul_2exp_si(scratch.get(), scratch.get(), exponent);
    mag_add(bound.get(), bound.get(), scratch.get());
}

} // namespace

void setRoundedPoint(BigFloat& x, BigFloat& y, Mag& radius, const mpq_class& exactX,
                     const mpq_class& exactY) {
    // The radius is the sum of both coordinate errors, which is never below their hypotenuse; it
    // stays 0 when both coordinates fit exactly.
    mag_zero(radius.get());
    addRounding(radius, mpfr_set_q(x.get(), exactX.get_mpq_t(), MPFR_RNDN), x.get());
    addRounding(radius, mpfr_set_q(y.get(), exactY.get_mpq_t(), MPFR_RNDN), y.get());
}

void setEscapeBound(Ball& bound, const DeepInputs& in, slong precision) {
    if (in.type == kMandelbrot) {
        arb_set_ui(bound.get(), 4);
        return;
    }
    Ball x, y;
    setRational(x, in.jx.rational(), precision);
    setRational(y, in.jy.rational(), precision);
    // For an origin of 3 + 4i this gives 5, then 9, then 3.
    arb_hypot(bound.get(), x.get(), y.get(), precision);
    arb_add_ui(bound.get(), bound.get(), 4, precision);
    arb_sqrt(bound.get(), bound.get(), precision);
}

CycleMap::CycleMap(const DeepInputs& in, slong precision)
    : julia(in.type != kMandelbrot), originX(precision), originY(precision) {
    if (julia)
        setRoundedPoint(originX, originY, originRadius, in.jx.rational(), in.jy.rational());
    Ball exact;
    setEscapeBound(exact, in, precision);
    // The ball's lower end is taken, so a disk that passes against it also passes against the
    // exact B.
    arb_get_mag_lower(bound.get(), exact.get());
}

InteriorProof::InteriorProof(slong precision, mag_srcptr bound)
    : precision_(precision), zx_(precision), zy_(precision), xx_(precision), yy_(precision),
      xy_(precision), re_(precision), im_(precision) {
    mag_set(bound_.get(), bound);
}

// size_ >= |m|, then whether (|m| + r)^2 <= B, every point of the disk inside.
bool InteriorProof::insideBound() {
    mag_zero(size_.get());
    addUpperBound(size_, zx_.get(), term_);
    Mag y;
    mag_zero(y.get());
    addUpperBound(y, zy_.get(), term_);
    mag_hypot(size_.get(), size_.get(), y.get());
    // The radius goes into term_ only, since step and the multiplier estimate need size_ without
    // it.
    mag_add(term_.get(), size_.get(), radius_.get());
    mag_mul(term_.get(), term_.get(), term_.get());
    return mag_cmp(term_.get(), bound_.get()) <= 0;
}

// BallIteration::step's arithmetic: z <- z^2 + c, r <- r (2|m| + r) + c's radius + roundings.
void InteriorProof::step(const Disk& c) {
    mag_zero(rounding_.get());
    addRounding(rounding_, mpfr_sqr(xx_.get(), zx_.get(), MPFR_RNDN), xx_.get());
    addRounding(rounding_, mpfr_sqr(yy_.get(), zy_.get(), MPFR_RNDN), yy_.get());
    const int product = mpfr_mul(xy_.get(), zx_.get(), zy_.get(), MPFR_RNDN);
    mpfr_mul_2ui(xy_.get(), xy_.get(), 1, MPFR_RNDN);
    addRounding(rounding_, product, xy_.get()); // twice the product's rounding, exactly
    addRounding(rounding_, mpfr_sub(re_.get(), xx_.get(), yy_.get(), MPFR_RNDN), re_.get());
    addRounding(rounding_, mpfr_add(re_.get(), re_.get(), c.x, MPFR_RNDN), re_.get());
    addRounding(rounding_, mpfr_add(im_.get(), xy_.get(), c.y, MPFR_RNDN), im_.get());

    // A point m + e squares to m^2 + e (2m + e), hence the factor 2|m| + r. With |m| = 0.5 and r =
    // 0.01 the radius becomes 0.0101 before the other terms.
    mag_mul_2exp_si(term_.get(), size_.get(), 1);
    mag_add(term_.get(), term_.get(), radius_.get());
    mag_mul(radius_.get(), radius_.get(), term_.get());
    mag_add(radius_.get(), radius_.get(), c.radius);
    mag_add(radius_.get(), radius_.get(), rounding_.get());
    mpfr_swap(zx_.get(), re_.get());
    mpfr_swap(zy_.get(), im_.get());
}

InteriorProof::Pass InteriorProof::iterate(const Disk& z, const Disk& c, mag_srcptr radius,
                                           std::int64_t period) {
    mpfr_set(zx_.get(), z.x, MPFR_RNDN); // same precision: exact
    mpfr_set(zy_.get(), z.y, MPFR_RNDN);
    mag_set(radius_.get(), radius);
    Pass pass{false, 0};
    disks_.clear();
    for (std::int64_t k = 0; k < period; ++k) {
        if (!insideBound())
            return pass;
        if (keepDisks_)
            keepDisk();
        // This sum only guides the choice of radius, so an approximate logarithm is enough; |m| =
        // 0.25 adds 1 - 2 = -1.
        pass.log2Multiplier += 1 + mag_get_d_log2_approx(size_.get());
        step(c);
    }
    // distance_ >= |m_p - m|: each difference rounded, its rounding added.
    mag_zero(distance_.get());
    // step has already added its own roundings to radius_, so only those of the two subtractions
    // count here.
    mag_zero(rounding_.get());
    addRounding(rounding_, mpfr_sub(re_.get(), zx_.get(), z.x, MPFR_RNDN), re_.get());
    addRounding(rounding_, mpfr_sub(im_.get(), zy_.get(), z.y, MPFR_RNDN), im_.get());
    addUpperBound(distance_, re_.get(), term_);
    addUpperBound(distance_, im_.get(), term_);
    mag_add(distance_.get(), distance_.get(), rounding_.get());
    mag_add(term_.get(), distance_.get(), radius_.get());
    pass.inside = mag_cmp(term_.get(), radius) <= 0; // (m_p, r_p) inside (m, R), so inside B
    return pass;
}

void InteriorProof::keepDisk() {
    auto disk = std::make_unique<CycleDisk>(precision_);
    mpfr_set(disk->x.get(), zx_.get(), MPFR_RNDN); // same precision: exact
    mpfr_set(disk->y.get(), zy_.get(), MPFR_RNDN);
    mag_set(disk->radius.get(), radius_.get());
    disks_.push_back(std::move(disk));
}

bool InteriorProof::staysForever(const Disk& z, const Disk& c, std::int64_t period) {
    // With no steps the last disk would equal the first, and iterate would report a proof without
    // testing anything.
    if (period <= 0)
        return false;
    const Pass first = iterate(z, c, z.radius, period);
    if (first.inside)
        return true;
    // The negated test also refuses NaN, and the margin keeps factor below about 145.
    if (!(first.log2Multiplier < -0.01))
        return false;
    // (d + r_p) / (1 - Λ), from the first pass, times 2, 8, 32, never below the disk's own
    // radius: r_p carries what c's radius and the roundings add, which R must cover too.
    const double factor = 1 / (1 - std::exp2(first.log2Multiplier));
    // Copied now because each further pass overwrites distance_ and radius_.
    Mag d;
    mag_add(d.get(), distance_.get(), radius_.get());
    for (int k = 0; k < kRadiiTried; ++k) {
        mag_set_d(trial_.get(), factor);
        mag_mul(trial_.get(), trial_.get(), d.get());
        // With Λ = 0.5 and d = 0.001, factor is 2 and the radii are about 0.004, 0.016 and 0.064.
        // Each is only a guess that iterate then checks in full.
        mag_mul_2exp_si(trial_.get(), trial_.get(), 1 + 2 * k);
        if (mag_cmp(trial_.get(), z.radius) < 0)
            mag_set(trial_.get(), z.radius);
        Mag trial;
        mag_set(trial.get(), trial_.get());
        if (iterate(z, c, trial.get(), period).inside)
            return true;
    }
    return false;
}

} // namespace fractal
