#include "deep/pixel_orbit.h"

#include "deep/big_float.h"

#include <cmath>

namespace fractal {

namespace {

// How far the exact pixel may drift before direct iteration is the quicker way to its count.
constexpr double kMaxPixelError = 0x1p-20;

// Rounding error of the step's sum of products: a few roundings of at most 2^-53 each.
const FloatExp kStepRounding = 0x1p-48;
// Covers the roundings of the bound's own arithmetic.
const FloatExp kBoundRoundUp = 1 + 0x1p-44;

FloatExp magnitudeUp(FloatExp x, FloatExp y) {
    return sqrt(x * x + y * y) * FloatExp(1 + 0x1p-50);
}

} // namespace

AxisOffset axisOffset(const mpq_class& coordinate, const mpq_class& start) {
    const BigFloat rounded(53, coordinate - start);
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, rounded.get(), MPFR_RNDN);
    const FloatExp value = FloatExp::normalized(mantissa, exponent);
    return {value, abs(value) * FloatExp(0x1p-52)};
}

PixelOrbit::PixelOrbit(const ReferenceOrbit& reference, const DeepInputs& in)
    : reference_(reference), julia_(in.type != kMandelbrot), maxIter_(in.maxIter) {
    if (!julia_)
        return;
    originX_ = BigFloat(53, in.jx.rational()).rational().get_d();
    originY_ = BigFloat(53, in.jy.rational()).rational().get_d();
    originError_ = (0x1p-52 * (std::fabs(originX_) + std::fabs(originY_)) + 0x1p-1000);
    BigFloat x(200, in.jx.rational()), y(200, in.jy.rational()), root(200);
    mpfr_hypot(root.get(), x.get(), y.get(), MPFR_RNDN);
    mpfr_add_ui(root.get(), root.get(), 4, MPFR_RNDN);
    mpfr_sqrt(root.get(), root.get(), MPFR_RNDN);
    const double bound = mpfr_get_d(root.get(), MPFR_RNDN);
    boundLow_ = bound * (1 - 0x1p-50);
    boundHigh_ = bound * (1 + 0x1p-50);
}

PixelOrbit::Decision PixelOrbit::escapeDecision(double x, double y, double errorBound) const {
    const double dx = x - originX_, dy = y - originY_;
    if (julia_)
        errorBound += originError_ + 0x1p-52 * (std::fabs(dx) + std::fabs(dy));
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r * (1 - 0x1p-50) - errorBound * (1 + 0x1p-50) > boundHigh_)
        return Decision::Escapes;
    if (r * (1 + 0x1p-50) + errorBound * (1 + 0x1p-50) <= boundLow_)
        return Decision::Stays;
    return Decision::Unsure;
}

std::optional<std::int64_t> PixelOrbit::count(const PixelOffset& offset) const {
    const std::vector<ReferencePoint>& points = reference_.points();
    const std::size_t last = points.size() - 1;
    const FloatExp dcx = julia_ ? FloatExp() : offset.x;
    const FloatExp dcy = julia_ ? FloatExp() : offset.y;
    const FloatExp dcError = julia_ ? FloatExp() : offset.error;
    const FloatExp dcMagnitude = magnitudeUp(dcx, dcy);
    FloatExp dx = julia_ ? offset.x : FloatExp(), dy = julia_ ? offset.y : FloatExp();
    FloatExp error = julia_ ? offset.error : FloatExp();
    std::size_t m = 0;
    const auto rebase = [&] {
        const ReferencePoint& point = points[m];
        const double baseX = julia_ ? point.fromStartX : point.x;
        const double baseY = julia_ ? point.fromStartY : point.y;
        dx = FloatExp(baseX) + dx;
        dy = FloatExp(baseY) + dy;
        const double baseError =
            julia_ ? 0x1p-52 * (std::fabs(baseX) + std::fabs(baseY)) + 0x1p-1000 : 0;
        error =
            (error + FloatExp(point.error + baseError) + magnitudeUp(dx, dy) * FloatExp(0x1p-51)) *
            kBoundRoundUp;
        m = 0;
    };
    for (std::int64_t count = 0; count <= maxIter_; ++count) {
        if (m == last)
            rebase();
        const ReferencePoint& point = points[m];
        const FloatExp zx = point.x, zy = point.y, w = point.error;
        const FloatExp two = 2;
        const FloatExp nx = two * (zx * dx - zy * dy) + (dx * dx - dy * dy) + dcx;
        const FloatExp ny = two * (zx * dy + zy * dx) + two * dx * dy + dcy;
        const FloatExp zMagnitude = magnitudeUp(zx, zy), dMagnitude = magnitudeUp(dx, dy);
        error = (error * (two * (zMagnitude + w + dMagnitude) + error) + two * w * dMagnitude +
                 dcError +
                 kStepRounding *
                     (two * zMagnitude * dMagnitude + dMagnitude * dMagnitude + dcMagnitude)) *
                kBoundRoundUp;
        dx = nx;
        dy = ny;
        ++m;

        const ReferencePoint& next = points[m];
        const double fx = dx.toDouble(), fy = dy.toDouble();
        const double x = next.x + fx, y = next.y + fy;
        const double errorBound =
            (error.toDouble() + next.error +
             0x1p-52 * (std::fabs(x) + std::fabs(y) + std::fabs(fx) + std::fabs(fy)) + 0x1p-1000) *
            (1 + 0x1p-50);
        const Decision decision = escapeDecision(x, y, errorBound);
        if (decision == Decision::Escapes)
            return count;
        if (decision == Decision::Unsure || !(error.toDouble() < kMaxPixelError))
            return std::nullopt;

        const FloatExp fullX = FloatExp(next.x) + dx, fullY = FloatExp(next.y) + dy;
        if (fullX * fullX + fullY * fullY < dx * dx + dy * dy)
            rebase();
    }
    return std::int64_t{maxIter_} + 1;
}

} // namespace fractal
