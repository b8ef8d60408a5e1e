#include "deep/cycle_capture.h"

#include "deep/ball.h"
#include "deep/big_float.h"
#include "deep/interior_proof.h"

#include <cmath>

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

} // namespace

bool staysOnCycle(const ReferenceOrbit& reference, const PointSum& z, const PointSum& offset) {
    const mpfr_prec_t precision = reference.precision();
    BigFloat zx(precision), zy(precision);
    BigFloat cx(precision, reference.startX()), cy(precision, reference.startY()); // exact
    mpfr_set_zero(zx.get(), 1);
    mpfr_set_zero(zy.get(), 1);
    Mag zRadius, cRadius, bound;
    mag_zero(zRadius.get());
    mag_zero(cRadius.get());
    addMag(zRadius, z.error);
    addMag(cRadius, offset.error);
    if (!addParts(zx, z.x, zRadius) || !addParts(zy, z.y, zRadius) ||
        !addParts(cx, offset.x, cRadius) || !addParts(cy, offset.y, cRadius))
        return false;
    mag_set_ui(bound.get(), 4);
    InteriorProof proof(precision, bound.get());
    return proof.staysForever({zx.get(), zy.get(), zRadius.get()},
                              {cx.get(), cy.get(), cRadius.get()}, reference.period());
}

} // namespace fractal
