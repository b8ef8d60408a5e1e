#include "deep/cycle_capture.h"

#include "deep/ball.h"
#include "deep/big_float.h"
#include "deep/interior_proof.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace fractal {

namespace {

// Parts far below MPFR's exponents, which a cycle's pixels never have, are not summed.
constexpr std::int64_t kLeastExponent = -(std::int64_t{1} << 28);

void addMag(Mag& bound, FloatExp value) {
    Mag term;
    mag_set_d(term.get(), std::fabs(value.mantissa));
    mag_mul_2exp_si(term.get(), term.get(), value.exponent);
    mag_add(bound.get(), bound.get(), term.get());
}

// sum += part, its rounding (half an ulp of the result) added to the bound.
bool addPart(BigFloat& sum, FloatExp part, Mag& bound) {
    if (part.mantissa == 0)
        return true;
    if (!std::isfinite(part.mantissa) || part.exponent < kLeastExponent ||
        part.exponent > -kLeastExponent)
        return false;
    BigFloat exact(53);
    mpfr_set_d(exact.get(), part.mantissa, MPFR_RNDN); // 53 bits: exact
    mpfr_mul_2si(exact.get(), exact.get(), static_cast<long>(part.exponent), MPFR_RNDN);
    if (mpfr_add(sum.get(), sum.get(), exact.get(), MPFR_RNDN) != 0)
        mag_add_ui_2exp_si(bound.get(), bound.get(), 1,
                           mpfr_get_exp(sum.get()) - mpfr_get_prec(sum.get()) - 1);
    return true;
}

bool addParts(BigFloat& sum, const std::array<FloatExp, 4>& parts, Mag& bound) {
    for (const FloatExp part : parts)
        if (!addPart(sum, part, bound))
            return false;
    return true;
}

// The pixel's own period, or 0: after kSettleSteps steps of z's centre in MPFR, the first of the
// next kSearchSteps that comes back within four times the nearest return. A guess, which the
// proof decides; a period past kSearchSteps is not found.
constexpr std::int64_t kSettleSteps = 1024;
constexpr std::int64_t kSearchSteps = 1024;

std::int64_t periodOf(const BigFloat& x, const BigFloat& y, const BigFloat& cx,
                      const BigFloat& cy) {
    BigFloat zx(x), zy(y);
    StepScratch scratch(mpfr_get_prec(x.get()));
    for (std::int64_t k = 0; k < kSettleSteps; ++k)
        mandelbrotStep(zx, zy, cx, cy, scratch);
    const double keptX = mpfr_get_d(zx.get(), MPFR_RNDN), keptY = mpfr_get_d(zy.get(), MPFR_RNDN);
    std::vector<double> distances;
    for (std::int64_t k = 0; k < kSearchSteps; ++k) {
        mandelbrotStep(zx, zy, cx, cy, scratch);
        const double dx = mpfr_get_d(zx.get(), MPFR_RNDN) - keptX;
        const double dy = mpfr_get_d(zy.get(), MPFR_RNDN) - keptY;
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) + std::fabs(dy) > 4)
            return 0; // escaping: no cycle
        distances.push_back(std::fabs(dx) + std::fabs(dy));
    }
    const double nearest = *std::min_element(distances.begin(), distances.end());
    for (std::size_t k = 0; k < distances.size(); ++k)
        if (distances[k] <= 4 * nearest)
            return static_cast<std::int64_t>(k) + 1;
    return 0;
}

// The same guess from the point's doubles, where they tell the pixel's orbit (a view far from
// the doubles' limits): a thousandth of the cost.
std::int64_t periodInDoubles(double x, double y, double cx, double cy) {
    for (std::int64_t k = 0; k < kSettleSteps; ++k) {
        const double t = x * x - y * y + cx;
        y = 2 * x * y + cy;
        x = t;
    }
    const double keptX = x, keptY = y;
    std::array<double, kSearchSteps> distances{};
    double nearest = INFINITY;
    for (std::size_t k = 0; k < distances.size(); ++k) {
        const double t = x * x - y * y + cx;
        y = 2 * x * y + cy;
        x = t;
        distances[k] = std::fabs(x - keptX) + std::fabs(y - keptY);
        if (!(distances[k] <= 4))
            return 0; // escaping, or not a number: no cycle
        nearest = std::min(nearest, distances[k]);
    }
    for (std::size_t k = 0; k < distances.size(); ++k)
        if (distances[k] <= 4 * nearest)
            return static_cast<std::int64_t>(k) + 1;
    return 0;
}

} // namespace

bool staysOnCycle(const ReferenceOrbit& reference, const CycleMap& map, const PointSum& z,
                  const PointSum& offset, OwnPeriod ownPeriod) {
    const mpfr_prec_t precision = reference.precision();
    BigFloat zx(precision), zy(precision);
    // Mandelbrot: the start, exact, plus the offset; Julia: the origin's disk.
    BigFloat cx(precision, reference.startX()), cy(precision, reference.startY());
    mpfr_set_zero(zx.get(), 1);
    mpfr_set_zero(zy.get(), 1);
    Mag zRadius, cRadius;
    mag_zero(zRadius.get());
    mag_zero(cRadius.get());
    addMag(zRadius, z.error);
    if (map.julia) {
        mpfr_set(cx.get(), map.originX.get(), MPFR_RNDN); // the same precision: exact
        mpfr_set(cy.get(), map.originY.get(), MPFR_RNDN);
        mag_set(cRadius.get(), map.originRadius.get());
    } else {
        addMag(cRadius, offset.error);
        if (!addParts(cx, offset.x, cRadius) || !addParts(cy, offset.y, cRadius))
            return false;
    }
    if (!addParts(zx, z.x, zRadius) || !addParts(zy, z.y, zRadius))
        return false;
    InteriorProof proof(precision, map.bound.get());
    const InteriorProof::Disk zDisk{zx.get(), zy.get(), zRadius.get()};
    const InteriorProof::Disk cDisk{cx.get(), cy.get(), cRadius.get()};
    if (reference.cyclic() && proof.staysForever(zDisk, cDisk, reference.period()))
        return true;
    if (ownPeriod == OwnPeriod::None)
        return false;
    const std::int64_t period =
        ownPeriod == OwnPeriod::FromDoubles
            ? periodInDoubles(mpfr_get_d(zx.get(), MPFR_RNDN), mpfr_get_d(zy.get(), MPFR_RNDN),
                              mpfr_get_d(cx.get(), MPFR_RNDN), mpfr_get_d(cy.get(), MPFR_RNDN))
            : periodOf(zx, zy, cx, cy);
    return period > 0 && period != reference.period() && proof.staysForever(zDisk, cDisk, period);
}

} // namespace fractal
