#include "deep/reference_orbit.h"

#include "deep/big_float.h"
#include "deep/deep_error.h"
#include "deep/float_exp.h"
#include "deep/upper_bound.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace fractal {

namespace {

// A component rounded into the subnormals errs by at most half their spacing, 2^-1075; taken whole.
constexpr double kSubnormalRounding = 0x1p-1074;
// A low half's two roundings into the subnormals, 2^-1075 each, taken twice over.
constexpr double kLowRounding = 0x1p-1073;

// The double nearest to each component, and a bound on the distance of their pair from v:
// relative, and absolute below the normal doubles.
FloatExp doubleRounding(double x, double y, mpfr_srcptr exactX, mpfr_srcptr exactY) {
    FloatExp bound = FloatExp(kNearestRounding * (std::fabs(x) + std::fabs(y)));
    for (const auto& [rounded, exact] : {std::pair{x, exactX}, std::pair{y, exactY}})
        if (std::fabs(rounded) < 0x1p-1022 && !mpfr_zero_p(exact))
            bound = bound + FloatExp(kSubnormalRounding);
    return bound;
}

// The value rounded to a 53-bit mantissa with an unbounded exponent.
FloatExp toFloatExp(mpfr_srcptr value) {
    if (mpfr_zero_p(value))
        return 0;
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, value, MPFR_RNDN);
    return FloatExp::normalized(mantissa, exponent);
}

FloatExp floatExpRounding(FloatExp x, FloatExp y) {
    return (abs(x) + abs(y)) * FloatExp(kNearestRounding);
}

struct StoredPoint {
    NearPoint near;
    TinyPoint tiny;
    PrecisePoint precise;
};

// Z_n stored three ways, each with its error from the drift W (deep/README.md). Julia: start is
// Z_0, for the differences from it; Mandelbrot: null. t and u are scratch at Z's precision.
StoredPoint storedPoint(mpfr_srcptr zx, mpfr_srcptr zy, mpfr_srcptr startX, mpfr_srcptr startY,
                        FloatExp drift, FloatExp stepRounding, BigFloat& t, BigFloat& u) {
    NearPoint near{mpfr_get_d(zx, MPFR_RNDN), mpfr_get_d(zy, MPFR_RNDN), 0};
    TinyPoint tiny{toFloatExp(zx), toFloatExp(zy), 0, 0, 0};
    FloatExp error = drift + doubleRounding(near.x, near.y, zx, zy);
    FloatExp tinyError = drift + floatExpRounding(tiny.x, tiny.y);
    if (startX) {
        mpfr_sub(t.get(), zx, startX, MPFR_RNDN);
        mpfr_sub(u.get(), zy, startY, MPFR_RNDN);
        tiny.fromStartX = toFloatExp(t.get());
        tiny.fromStartY = toFloatExp(u.get());
        const FloatExp startRounding = floatExpRounding(tiny.fromStartX, tiny.fromStartY);
        error = error + startRounding;
        tinyError = tinyError + startRounding;
    }
    tiny.error = boundUp(tinyError);
    near.error = toDoubleUp(boundUp(error));
    // The low halves: Z - hi is exact in MPFR at this precision only approximately, so
    // it is rounded once more, and the bound takes both roundings.
    mpfr_sub_d(t.get(), zx, near.x, MPFR_RNDN);
    mpfr_sub_d(u.get(), zy, near.y, MPFR_RNDN);
    PrecisePoint precise{mpfr_get_d(t.get(), MPFR_RNDN), mpfr_get_d(u.get(), MPFR_RNDN), 0};
    const FloatExp lowRounding =
        FloatExp(kNearestRounding * (std::fabs(precise.xLow) + std::fabs(precise.yLow)) +
                 kLowRounding) +
        stepRounding * FloatExp(std::fabs(near.x) + std::fabs(near.y));
    precise.error = toDoubleUp(boundUp(drift + lowRounding));
    return {near, tiny, precise};
}

std::int64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : INT64_MAX;
}

// An orbit this far out has escaped whatever the pixel's bound.
constexpr double kFarOut = 1e50;

} // namespace

EscapeCircle escapeCircle(const DeepInputs& in) {
    EscapeCircle circle;
    if (in.type == kMandelbrot)
        return circle;
    circle.originX = BigFloat(53, in.jx.rational()).rational().get_d();
    circle.originY = BigFloat(53, in.jy.rational()).rational().get_d();
    circle.originError =
        kNearestRounding * (std::fabs(circle.originX) + std::fabs(circle.originY)) + kDoubleFlush;
    // 200 bits and one rounding to doubles: within 2^-52 of the radius, inside the margins.
    BigFloat x(200, in.jx.rational()), y(200, in.jy.rational()), root(200);
    mpfr_hypot(root.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_add_ui(root.get(), root.get(), 4, MPFR_RNDN);
    mpfr_sqrt(root.get(), root.get(), MPFR_RNDN);
    const double radius = mpfr_get_d(root.get(), MPFR_RNDN);
    circle.radiusLow = radius * kValueDown;
    circle.radiusHigh = valueUp(radius);
    return circle;
}

ReferenceOrbit::ReferenceOrbit(const DeepView& view, const DeepInputs& in, mpfr_prec_t precision,
                               const std::function<void()>& tick)
    : precision_(precision), startX_(startX(view, precision)), startY_(startY(view, precision)) {
    iterate(in, tick);
}

mpq_class ReferenceOrbit::startX(const DeepView& view, mpfr_prec_t precision) {
    return BigFloat(precision, (view.xmin + view.xmax).rational() / 2).rational();
}

mpq_class ReferenceOrbit::startY(const DeepView& view, mpfr_prec_t precision) {
    return BigFloat(precision, (view.ymin + view.ymax).rational() / 2).rational();
}

void ReferenceOrbit::append(const NearPoint& near, const TinyPoint& tiny,
                            const PrecisePoint& precise, std::int64_t neededPoints) {
    constexpr auto kPointBytes =
        static_cast<std::int64_t>(sizeof(NearPoint) + sizeof(TinyPoint) + sizeof(PrecisePoint));
    if (near_.size() == near_.capacity()) {
        const std::int64_t wanted =
            std::min<std::int64_t>(neededPoints, std::max<std::int64_t>(1024, 2 * near_.size()));
        if (wanted * kPointBytes > physicalMemory() / 2)
            throw Error(referenceTooLarge(neededPoints * kPointBytes));
        try {
            near_.reserve(static_cast<std::size_t>(wanted));
            tiny_.reserve(static_cast<std::size_t>(wanted));
            precise_.reserve(static_cast<std::size_t>(wanted));
        } catch (const std::bad_alloc&) {
            throw Error(referenceTooLarge(neededPoints * kPointBytes));
        }
    }
    near_.push_back(near);
    tiny_.push_back(tiny);
    precise_.push_back(precise);
}

void ReferenceOrbit::iterate(const DeepInputs& in, const std::function<void()>& tick) {
    const mpfr_prec_t precision = precision_;
    const bool julia = in.type != kMandelbrot;
    BigFloat zx(precision), zy(precision), cx(precision), cy(precision);
    BigFloat t(precision), u(precision);
    StepScratch scratch(precision);
    if (julia) {
        mpfr_set_q(zx.get(), startX_.get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(zy.get(), startY_.get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(cx.get(), in.jx.rational().get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(cy.get(), in.jy.rational().get_mpq_t(), MPFR_RNDN);
    } else {
        mpfr_set_zero(zx.get(), 1);
        mpfr_set_zero(zy.get(), 1);
        mpfr_set_q(cx.get(), startX_.get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(cy.get(), startY_.get_mpq_t(), MPFR_RNDN);
    }
    const BigFloat startZx(zx), startZy(zy);
    // Each step rounds a handful of times, each by at most 2^-precision of its operands and
    // result; for Julia the origin's own rounding adds 2^-precision |c|. Relative bounds, so
    // that the drift shrinks with the orbit where it passes near 0.
    const FloatExp originMagnitude =
        julia ? magnitudeUp(toFloatExp(cx.get()), toFloatExp(cy.get())) : FloatExp();
    const FloatExp stepRounding = FloatExp::normalized(1, 4 - precision);
    const std::int64_t neededPoints = std::max<std::int64_t>(2, std::int64_t{in.maxIter} + 2);
    FloatExp drift = 0; // W: the MPFR orbit's distance from the exact one
    for (std::int64_t n = 0;; ++n) {
        const StoredPoint point =
            storedPoint(zx.get(), zy.get(), julia ? startZx.get() : nullptr,
                        julia ? startZy.get() : nullptr, drift, stepRounding, t, u);
        append(point.near, point.tiny, point.precise, neededPoints);
        const FloatExp magnitude = magnitudeUp(point.tiny.x, point.tiny.y);
        if (n + 1 >= neededPoints || magnitude > FloatExp(kFarOut) ||
            point.near.error > kMaxReferenceError)
            break;
        if (tick && (n + 1) % kTickSteps == 0)
            tick();
        mandelbrotStep(zx, zy, cx, cy, scratch);
        const FloatExp next = magnitudeUp(toFloatExp(zx.get()), toFloatExp(zy.get()));
        const FloatExp rounding = stepRounding * (magnitude * magnitude + next + originMagnitude);
        drift = boundUp(drift * (FloatExp(2) * magnitude + drift) + rounding);
    }
}

} // namespace fractal
