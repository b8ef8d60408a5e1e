#include "deep/radius_points.h"

#include "deep/upper_bound.h"

#include <mpfr.h>

#include <cmath>
#include <cstdint>

namespace fractal {

namespace {

// A double-double's two parts, or a FloatExp, add exactly in this many bits unless the low part
// lies far below the high one; then the sum rounds, within 2^-kPartBits of itself.
constexpr mpfr_prec_t kPartBits = 128;

// Exponents MPFR's default range holds with room to spare (it may be as narrow as ±2^30); values
// past them are not for this test.
constexpr std::int64_t kFarExponent = std::int64_t{1} << 28;

void setExactly(mpfr_ptr target, FloatExp value) {
    mpfr_set_d(target, value.mantissa, MPFR_RNDN); // 53 bits into at least 128: exact
    mpfr_mul_2si(target, target, static_cast<long>(value.exponent), MPFR_RNDN);
}

FloatExp magnitudeOf(mpfr_srcptr value) {
    if (mpfr_zero_p(value))
        return 0;
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, value, MPFR_RNDA);
    return FloatExp::normalized(std::fabs(mantissa), exponent);
}

// The component z = Z + δ as s, and a bound on the roundings of its sum.
FloatExp sumOf(mpfr_ptr s, mpfr_srcptr z, FloatExp high, FloatExp low) {
    BigFloat part(kPartBits), lowPart(kPartBits);
    setExactly(part.get(), high);
    setExactly(lowPart.get(), low);
    const bool partExact = mpfr_add(part.get(), part.get(), lowPart.get(), MPFR_RNDN) == 0;
    const bool sumExact = mpfr_add(s, z, part.get(), MPFR_RNDN) == 0;
    // Each sum rounds to nearest, when it rounds: half an ulp, at most 2^-precision of its result.
    FloatExp rounding = 0;
    if (!partExact)
        rounding = FloatExp::normalized(1, -kPartBits) * magnitudeOf(part.get());
    if (!sumExact)
        rounding = rounding + FloatExp::normalized(1, -mpfr_get_prec(s)) * magnitudeOf(s);
    return rounding;
}

} // namespace

RadiusSide radiusSide(const RadiusPoint& point, FloatExp dx, FloatExp dy, FloatExp dxLow,
                      FloatExp dyLow, FloatExp error) {
    for (const FloatExp value : {error, dx, dy, dxLow, dyLow})
        if (!isfinite(value) || value.exponent < -kFarExponent || value.exponent > kFarExponent)
            return RadiusSide::Unsure;
    const mpfr_prec_t precision = mpfr_get_prec(point.x.get());
    BigFloat sx(precision), sy(precision), squareX(precision), squareY(precision);
    BigFloat modulus(precision), reach(precision), limit(precision);
    const FloatExp rounding =
        sumOf(sx.get(), point.x.get(), dx, dxLow) + sumOf(sy.get(), point.y.get(), dy, dyLow);
    // |z - s| <= error + drift + rounding, each term's few roundings covered by the margin.
    const FloatExp distance = boundUp(error + point.drift + rounding);
    setExactly(reach.get(), distance);
    // Outside: |s|² from below past (2 + distance)² from above.
    mpfr_sqr(squareX.get(), sx.get(), MPFR_RNDD);
    mpfr_sqr(squareY.get(), sy.get(), MPFR_RNDD);
    mpfr_add(modulus.get(), squareX.get(), squareY.get(), MPFR_RNDD);
    mpfr_add_ui(limit.get(), reach.get(), 2, MPFR_RNDU);
    mpfr_sqr(limit.get(), limit.get(), MPFR_RNDU);
    if (mpfr_greater_p(modulus.get(), limit.get()))
        return RadiusSide::Outside;
    // Inside: |s|² from above at most (2 - distance)² from below, 2 - distance > 0.
    mpfr_sqr(squareX.get(), sx.get(), MPFR_RNDU);
    mpfr_sqr(squareY.get(), sy.get(), MPFR_RNDU);
    mpfr_add(modulus.get(), squareX.get(), squareY.get(), MPFR_RNDU);
    mpfr_ui_sub(limit.get(), 2, reach.get(), MPFR_RNDD);
    if (mpfr_sgn(limit.get()) <= 0)
        return RadiusSide::Unsure;
    mpfr_sqr(limit.get(), limit.get(), MPFR_RNDD);
    if (mpfr_lessequal_p(modulus.get(), limit.get()))
        return RadiusSide::Inside;
    return RadiusSide::Unsure;
}

} // namespace fractal
