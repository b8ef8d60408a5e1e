#include "deep/reference_orbit.h"

#include "deep/big_float.h"
#include "deep/deep_error.h"
#include "deep/float_exp.h"
#include "deep/interior_proof.h"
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

// A rounding at Z's precision, 2^-precision of its result, taken as sixteen; and the scratch t
// and u, made with at least that precision, set to it (each is written before it is read).
FloatExp roundingAt(mpfr_srcptr z, BigFloat& t, BigFloat& u) {
    mpfr_set_prec_raw(t.get(), mpfr_get_prec(z));
    mpfr_set_prec_raw(u.get(), mpfr_get_prec(z));
    return FloatExp::normalized(1, 4 - mpfr_get_prec(z));
}

// A low half's bits before its rounding to 53: 2^-64 of it more, within that rounding's 2^-52.
constexpr mpfr_prec_t kLowBits = 64;

// Z_n stored three ways, each with its error from the drift W (deep/README.md), from Z and its
// components rounded to 53 bits (toFloatExp). Julia: start is Z_0, for the differences from it;
// Mandelbrot: null. t and u are scratch.
StoredPoint storedPoint(mpfr_srcptr zx, mpfr_srcptr zy, FloatExp roundedX, FloatExp roundedY,
                        mpfr_srcptr startX, mpfr_srcptr startY, FloatExp drift, BigFloat& t,
                        BigFloat& u) {
    const FloatExp stepRounding = roundingAt(zx, t, u);
    // The same 53 bits, or in the subnormals those rounded once more, which doubleRounding takes.
    NearPoint near{roundedX.toDouble(), roundedY.toDouble(), 0};
    TinyPoint tiny{roundedX, roundedY, 0, 0, 0};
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
    // The low halves: Z - hi in MPFR to 64 bits, then rounded to 53, and the bound takes both
    // roundings (and Z's own at its precision, beside them).
    mpfr_set_prec_raw(t.get(), kLowBits);
    mpfr_set_prec_raw(u.get(), kLowBits);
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

// Z's low halves with an exponent, for a point below the doubles' reach: Z - hi is exact at Z's
// precision, then rounded to 53 bits.
TinyPrecisePoint tinyPrecisePoint(mpfr_srcptr zx, mpfr_srcptr zy, const TinyPoint& tiny,
                                  FloatExp drift, BigFloat& t, BigFloat& u) {
    const FloatExp stepRounding = roundingAt(zx, t, u);
    const auto rest = [](mpfr_srcptr z, FloatExp hi, BigFloat& scratch) {
        mpfr_set_d(scratch.get(), hi.mantissa, MPFR_RNDN);
        mpfr_mul_2si(scratch.get(), scratch.get(), hi.exponent, MPFR_RNDN);
        mpfr_sub(scratch.get(), z, scratch.get(), MPFR_RNDN);
        return toFloatExp(scratch.get());
    };
    TinyPrecisePoint point{rest(zx, tiny.x, t), rest(zy, tiny.y, u), 0};
    point.error = boundUp(drift + floatExpRounding(point.xLow, point.yLow) +
                          stepRounding * (abs(tiny.x) + abs(tiny.y)));
    return point;
}

std::int64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : INT64_MAX;
}

// An orbit told of its settled points reserves its storage whole only within this share of the
// memory.
constexpr std::int64_t kSettledShare = 8;

// An orbit this far out has escaped whatever the pixel's bound.
constexpr double kFarOut = 1e50;

// How near a return must come for its period to be tried: an orbit still this far from its
// cycle would give disks past kMaxReferenceError.
constexpr double kNearReturn = 0x1p-44;

// The fewest bits a step rounds to, and the bits it keeps beyond what the derivative leaves.
constexpr mpfr_prec_t kFewestStepBits = 192;
constexpr std::int64_t kSpareStepBits = 32;

// The bits of a step whose derivative is (x, y). A rounding of 2^-bits |Z|² at step n grows to
// Z_m as the pixels' differences from n on, dZ_m/dZ_n, which is about D_m / D_n, so against the
// differences at m, about D_m times a pixel's offset, it is the same share 2^-bits D_n / (D_m
// δc) ≈ 2^-bits D_n / δ_m wherever it was made: a step at precision - log2 |D_n| bits errs as much
// against the pixels as the first at full precision. The drift W still bounds the whole error;
// these bits only decide how it grows. In multiples of a limb: MPFR's cost is per limb.
mpfr_prec_t stepBits(mpfr_prec_t precision, FloatExp x, FloatExp y) {
    const FloatExp size = abs(x) + abs(y);
    const std::int64_t grown = size.mantissa == 0 || !isfinite(size) ? 0 : size.exponent;
    const std::int64_t fewer = std::clamp<std::int64_t>(grown - kSpareStepBits, 0, precision);
    const mpfr_prec_t bits = std::max<mpfr_prec_t>(kFewestStepBits, precision - fewer);
    return std::min(precision, (bits + 63) / 64 * 64);
}

// c at a step's bits, from c at the full precision.
struct RoundedConstant {
    explicit RoundedConstant(const BigFloat& full) : value(full), bits(mpfr_get_prec(full.get())) {}
    void roundFrom(const BigFloat& full, mpfr_prec_t newBits) {
        bits = newBits;
        mpfr_set_prec_raw(value.get(), bits);
        mpfr_set(value.get(), full.get(), MPFR_RNDN);
    }
    BigFloat value;
    mpfr_prec_t bits;
};

void setMag(Mag& bound, FloatExp value) {
    mag_set_d(bound.get(), std::fabs(value.mantissa));
    mag_mul_2exp_si(bound.get(), bound.get(), value.exponent);
}

// At least the bound, as a FloatExp.
FloatExp floatExpUp(mag_srcptr bound) {
    BigFloat exact(64);
    arf_t value;
    arf_init(value);
    arf_set_mag(value, bound);
    arf_get_mpfr(exact.get(), value, MPFR_RNDU); // 30 bits into 64: exact
    arf_clear(value);
    if (mpfr_zero_p(exact.get()))
        return 0;
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, exact.get(), MPFR_RNDU);
    return FloatExp::normalized(mantissa, exponent);
}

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
                               const std::function<void()>& tick, std::int64_t pointLimit,
                               SettledPoints settled)
    : ReferenceOrbit(mpq_class((view.xmin + view.xmax).rational() / 2),
                     mpq_class((view.ymin + view.ymax).rational() / 2), in, precision, tick,
                     pointLimit, std::move(settled)) {}

ReferenceOrbit::ReferenceOrbit(const mpq_class& x, const mpq_class& y, const DeepInputs& in,
                               mpfr_prec_t precision, const std::function<void()>& tick,
                               std::int64_t pointLimit, SettledPoints settled)
    : precision_(precision), pointLimit_(pointLimit), settled_(std::move(settled)),
      startX_(BigFloat(precision, x).rational()), startY_(BigFloat(precision, y).rational()) {
    try {
        iterate(in, tick);
    } catch (...) {
        if (settled_)
            settled_(*this, 0); // its points go with it
        throw;
    }
    settled_ = {};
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
    const std::int64_t neededBytes =
        neededPoints > INT64_MAX / kPointBytes ? INT64_MAX : neededPoints * kPointBytes;
    if (near_.capacity() == 0 && settled_) {
        // Reserved whole, so that the points never move while others read them; else untold.
        const std::int64_t points = std::min(neededPoints, pointLimit_);
        if (points <= physicalMemory() / kSettledShare / kPointBytes) {
            near_.reserve(static_cast<std::size_t>(points));
            tiny_.reserve(static_cast<std::size_t>(points));
            precise_.reserve(static_cast<std::size_t>(points));
        } else {
            settled_ = {};
        }
    }
    if (near_.size() == near_.capacity()) {
        const std::int64_t wanted =
            std::min<std::int64_t>(neededPoints, std::max<std::int64_t>(1024, 2 * near_.size()));
        if (wanted * kPointBytes > physicalMemory() / 2)
            throw Error(referenceTooLarge(neededBytes));
        try {
            near_.reserve(static_cast<std::size_t>(wanted));
            tiny_.reserve(static_cast<std::size_t>(wanted));
            precise_.reserve(static_cast<std::size_t>(wanted));
        } catch (const std::bad_alloc&) {
            throw Error(referenceTooLarge(neededBytes));
        }
    }
    near_.push_back(near);
    tiny_.push_back(tiny);
    precise_.push_back(precise);
}

void ReferenceOrbit::keepNearRadius(std::size_t m, const NearPoint& near, const BigFloat& zx,
                                    const BigFloat& zy, FloatExp drift) {
    if (radiusPoints_.size() < kMaxRadiusPoints &&
        std::fabs(std::sqrt(near.x * near.x + near.y * near.y) - 2) < kRadiusNearness)
        radiusPoints_.push_back({m, zx, zy, drift});
}

const RadiusPoint* ReferenceOrbit::radiusPoint(std::size_t m) const {
    const auto at = std::lower_bound(radiusPoints_.begin(), radiusPoints_.end(), m,
                                     [](const RadiusPoint& p, std::size_t n) { return p.m < n; });
    return at != radiusPoints_.end() && at->m == m ? &*at : nullptr;
}

// The shortest period p <= n / 2 with |Z̃_n - Z̃_{n-p}|₁ within kNearReturn, or 0: a guess,
// which the proof decides.
std::int64_t ReferenceOrbit::nearReturn() const {
    const std::size_t n = near_.size() - 1;
    const NearPoint& last = near_[n];
    for (std::size_t p = 1; p <= n / 2; ++p) {
        const NearPoint& back = near_[n - p];
        if (std::fabs(last.x - back.x) + std::fabs(last.y - back.y) <= kNearReturn)
            return static_cast<std::int64_t>(p);
    }
    return 0;
}

// Whether the orbit from its last point Z_n, within drift of the exact one, is proven to stay
// on a cycle for ever under z^2 + c for every c of c's disk (Mandelbrot: the start, exact;
// Julia: the origin), inside the bound on |z|^2; then that point gives way to the cycle's p
// points, each the centre of its disk with the disk's radius for drift, and point n again. Only
// where that keeps fewer points, and every disk is within kMaxReferenceError. Julia: start is
// Z_0, for the points' differences from it; Mandelbrot: null.
bool ReferenceOrbit::settleOnCycle(mpfr_srcptr zx, mpfr_srcptr zy, const InteriorProof::Disk& c,
                                   mag_srcptr bound, mpfr_srcptr startX, mpfr_srcptr startY,
                                   FloatExp drift, std::int64_t neededPoints) {
    const std::int64_t period = nearReturn();
    const auto n = static_cast<std::int64_t>(near_.size()) - 1;
    if (period == 0 || n + period + 1 >= neededPoints || n + period + 1 > pointLimit_)
        return false;
    Mag radius;
    setMag(radius, drift);
    InteriorProof proof(mpfr_get_prec(zx), bound); // the step's bits serve the proof too
    proof.keepDisks(true);
    if (!proof.staysForever({zx, zy, radius.get()}, c, period))
        return false;
    std::vector<StoredPoint> cycle;
    BigFloat t(precision_), u(precision_);
    for (const auto& disk : proof.disks()) {
        cycle.push_back(storedPoint(disk->x.get(), disk->y.get(), toFloatExp(disk->x.get()),
                                    toFloatExp(disk->y.get()), startX, startY,
                                    floatExpUp(disk->radius.get()), t, u));
        if (!(cycle.back().near.error <= kMaxReferenceError))
            return false;
    }
    near_.pop_back();
    tiny_.pop_back();
    precise_.pop_back();
    if (!tinyPreciseAt_.empty() && tinyPreciseAt_.back() == static_cast<std::size_t>(n)) {
        tinyPreciseAt_.pop_back();
        tinyPrecise_.pop_back();
    }
    // Point n + p is point n again, from the first disk.
    for (std::size_t k = 0; k <= cycle.size(); ++k) {
        const StoredPoint& point = cycle[k % cycle.size()];
        const auto& disk = proof.disks()[k % cycle.size()];
        append(point.near, point.tiny, point.precise, neededPoints);
        keepTinyPrecise(point.near, point.tiny, disk->x.get(), disk->y.get(),
                        floatExpUp(disk->radius.get()), t, u);
    }
    cycleStart_ = static_cast<std::size_t>(n);
    period_ = period;
    return true;
}

void ReferenceOrbit::keepTinyPrecise(const NearPoint& near, const TinyPoint& tiny, mpfr_srcptr zx,
                                     mpfr_srcptr zy, FloatExp drift, BigFloat& t, BigFloat& u) {
    if (std::fabs(near.x) + std::fabs(near.y) < kTinyPreciseBelow) {
        tinyPreciseAt_.push_back(near_.size() - 1);
        tinyPrecise_.push_back(tinyPrecisePoint(zx, zy, tiny, drift, t, u));
    }
}

const TinyPrecisePoint& ReferenceOrbit::tinyPrecise(std::size_t n) const {
    const auto at = std::lower_bound(tinyPreciseAt_.begin(), tinyPreciseAt_.end(), n);
    return tinyPrecise_[static_cast<std::size_t>(at - tinyPreciseAt_.begin())];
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
    RoundedConstant stepCx(cx), stepCy(cy);
    // The cycle's proof: c's disk, which holds the exact c (Julia's origin is rounded, as the
    // map's own in CycleMap), and at most the escape bound.
    const CycleMap map(in, precision);
    Mag exact;
    const InteriorProof::Disk cDisk{cx.get(), cy.get(),
                                    julia ? map.originRadius.get() : exact.get()};
    // Each step rounds a handful of times, each by at most 2^-precision of its operands and
    // result; for Julia the origin's own rounding adds 2^-precision |c|. Relative bounds, so
    // that the drift shrinks with the orbit where it passes near 0.
    const FloatExp originMagnitude =
        julia ? magnitudeUp(toFloatExp(cx.get()), toFloatExp(cy.get())) : FloatExp();
    const std::int64_t neededPoints =
        std::max<std::int64_t>(2, std::min(in.maxIter, INT64_MAX - 2) + 2);
    FloatExp drift = 0; // W: the MPFR orbit's distance from the exact one
    // dZ_n/dc (Mandelbrot) or dZ_n/dZ_0 (Julia), roughly: where it has grown, so have the pixels'
    // differences, and the steps round to as many fewer bits (see stepBits).
    FloatExp derivativeX = julia ? FloatExp(1) : FloatExp(), derivativeY = 0;
    FloatExp roundedX = toFloatExp(zx.get()), roundedY = toFloatExp(zy.get());
    for (std::int64_t n = 0;; ++n) {
        const StoredPoint point =
            storedPoint(zx.get(), zy.get(), roundedX, roundedY, julia ? startZx.get() : nullptr,
                        julia ? startZy.get() : nullptr, drift, t, u);
        append(point.near, point.tiny, point.precise, neededPoints);
        if (!julia)
            keepNearRadius(static_cast<std::size_t>(n), point.near, zx, zy, drift);
        keepTinyPrecise(point.near, point.tiny, zx.get(), zy.get(), drift, t, u);
        const FloatExp magnitude = magnitudeUp(point.tiny.x, point.tiny.y);
        if (n + 1 >= neededPoints || magnitude > FloatExp(kFarOut) ||
            point.near.error > kMaxReferenceError)
            break;
        if (n >= kFirstCycleTry && (n & (n - 1)) == 0 &&
            settleOnCycle(zx.get(), zy.get(), cDisk, map.bound.get(),
                          julia ? startZx.get() : nullptr, julia ? startZy.get() : nullptr, drift,
                          neededPoints))
            break;
        if (n + 1 >= pointLimit_) {
            held_ = false;
            break;
        }
        if ((n + 1) % kTickSteps == 0) {
            if (settled_)
                settled_(*this, near_.size() - 1);
            if (tick)
                tick();
        }
        const FloatExp twiceX = FloatExp(2) * point.tiny.x, twiceY = FloatExp(2) * point.tiny.y;
        const FloatExp grownX = twiceX * derivativeX - twiceY * derivativeY;
        derivativeY = twiceX * derivativeY + twiceY * derivativeX;
        derivativeX = julia ? grownX : grownX + FloatExp(1);
        // Past the precision it decides nothing more: kept within FloatExp's range.
        if ((abs(derivativeX) + abs(derivativeY)).isAbove(4 * precision)) {
            const FloatExp down = FloatExp::normalized(1, -2 * precision);
            derivativeX = derivativeX * down;
            derivativeY = derivativeY * down;
        }
        const mpfr_prec_t bits = stepBits(precision, derivativeX, derivativeY);
        // c rounded to the step's bits as well: one rounding more, of at most 2^-bits |c| <=
        // 2^-bits (|Z|² + |Z'|), within the step's sixteen.
        if (bits != stepCx.bits) {
            stepCx.roundFrom(cx, bits);
            stepCy.roundFrom(cy, bits);
        }
        mandelbrotStepAt(zx, zy, stepCx.value, stepCy.value, scratch, bits);
        const FloatExp stepRounding = FloatExp::normalized(1, 4 - bits);
        roundedX = toFloatExp(zx.get());
        roundedY = toFloatExp(zy.get());
        const FloatExp next = magnitudeUp(roundedX, roundedY);
        const FloatExp rounding = stepRounding * (magnitude * magnitude + next + originMagnitude);
        drift = boundUp(drift * (FloatExp(2) * magnitude + drift) + rounding);
    }
}

} // namespace fractal
