// Pixels' orbits followed exactly beside the render's: after every step, skip, rebase and change
// of arithmetic, the exact difference δ from the exact reference orbit lies within the render's
// bound E of its δ̃, and every escape test decided agrees with the exact |z|. Beside that, each
// new E is compared with its terms (deep/README.md) evaluated exactly from the state before it:
// E may exceed them by the margins for its own rounding, no more, and never fall short, so that a
// term dropped, shrunk or left unrounded shows even where the others would cover it.
#include "deep/big_float.h"
#include "deep/bla_table.h"
#include "deep/deep_render.h"
#include "deep/deep_view.h"
#include "deep/location.h"
#include "deep/pixel_orbit.h"
#include "deep/reference_orbit.h"
#include "tests/support/period_three_nucleus.h"
#include "tests/support/public_locations.h"
#include "tests/support/seahorse_julia.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace fractal;

namespace {

using Event = PixelTrace::Event;

// How far E may lie above its terms: the margins of 2^-44 for the bound's own roundings, and the
// sums |x| + |y| rounded up by 2^-50.
constexpr double kLooseness = 0x1p-40;

// Arithmetics, as the coverage table counts them.
enum Arithmetic { kDoubles, kFloatExp, kDoubleDouble, kDoubleDoubleExp, kArithmetics };
constexpr int arithmeticOf(double) {
    return kDoubles;
}
constexpr int arithmeticOf(FloatExp) {
    return kFloatExp;
}
constexpr int arithmeticOf(DoubleDouble) {
    return kDoubleDouble;
}
constexpr int arithmeticOf(DoubleDoubleExp) {
    return kDoubleDoubleExp;
}
constexpr const char* kArithmeticNames[] = {"doubles", "FloatExp", "double-double",
                                            "double-double with an exponent"};
template <typename T>
constexpr bool kPrecise = std::is_same_v<T, DoubleDouble> || std::is_same_v<T, DoubleDoubleExp>;
constexpr int kEvents = static_cast<int>(Event::Flush) + 1;

// The rounding of a step's terms, the rounding of a sum's result, and the underflow a step adds,
// in each arithmetic (deep/README.md).
double stepRounding(double) {
    return 0x1p-50;
}
double stepRounding(FloatExp) {
    return 0x1p-50;
}
double stepRounding(DoubleDouble) {
    return 0x1p-98;
}
double stepRounding(DoubleDoubleExp) {
    return 0x1p-98;
}
double resultRounding(double) {
    return 0x1p-51;
}
double resultRounding(FloatExp) {
    return 0x1p-51;
}
double resultRounding(DoubleDouble) {
    return 0;
}
double resultRounding(DoubleDoubleExp) {
    return 0;
}

// Numbers at the trace's precision, rounded in one direction: down for the least the bound may
// be, up for the most.
class Directed {
  public:
    Directed(mpfr_prec_t precision, mpfr_rnd_t rounding)
        : precision_(precision), rounding_(rounding) {}

    BigFloat of(double value) const {
        BigFloat result(precision_);
        mpfr_set_d(result.get(), value, rounding_);
        return result;
    }
    BigFloat of(FloatExp value) const {
        BigFloat result = of(value.mantissa);
        if (std::isfinite(value.mantissa))
            mpfr_mul_2si(result.get(), result.get(), value.exponent, rounding_);
        return result;
    }
    BigFloat of(DoubleDouble value) const { return add(of(value.hi), of(value.lo)); }
    BigFloat of(DoubleDoubleExp value) const { return add(of(value.high()), of(value.low())); }
    BigFloat of(const BigFloat& value) const {
        BigFloat result(precision_);
        mpfr_set(result.get(), value.get(), rounding_);
        return result;
    }
    template <typename A> BigFloat absolute(const A& value) const {
        BigFloat result = of(value);
        mpfr_abs(result.get(), result.get(), rounding_);
        return result;
    }
    template <typename A> BigFloat sum(const A& x, const A& y) const {
        return add(absolute(x), absolute(y));
    }
    BigFloat add(const BigFloat& a, const BigFloat& b) const {
        BigFloat result(precision_);
        mpfr_add(result.get(), a.get(), b.get(), rounding_);
        return result;
    }
    BigFloat mul(const BigFloat& a, const BigFloat& b) const {
        BigFloat result(precision_);
        mpfr_mul(result.get(), a.get(), b.get(), rounding_);
        return result;
    }
    template <typename A, typename B> BigFloat add(const A& a, const B& b) const {
        return add(of(a), of(b));
    }
    template <typename A, typename B> BigFloat mul(const A& a, const B& b) const {
        return mul(of(a), of(b));
    }
    // |(x, y)| of the exact components
    template <typename A> BigFloat modulus(const A& x, const A& y) const {
        BigFloat result(precision_);
        mpfr_hypot(result.get(), of(x).get(), of(y).get(), rounding_);
        return result;
    }

  private:
    mpfr_prec_t precision_;
    mpfr_rnd_t rounding_;
};

void assign(BigFloat& target, const BigFloat& value) {
    mpfr_set(target.get(), value.get(), MPFR_RNDN);
}

struct Complex {
    BigFloat x;
    BigFloat y;
    explicit Complex(mpfr_prec_t precision) : x(precision), y(precision) {}
    Complex(const Complex&) = default;
    Complex& operator=(const Complex& other) {
        mpfr_set(x.get(), other.x.get(), MPFR_RNDN);
        mpfr_set(y.get(), other.y.get(), MPFR_RNDN);
        return *this;
    }
};

// a <- a b + c at the trace's precision.
void multiplyAdd(Complex& a, const Complex& b, const Complex& c, mpfr_prec_t precision) {
    BigFloat t(precision), u(precision), re(precision), im(precision);
    mpfr_mul(t.get(), a.x.get(), b.x.get(), MPFR_RNDN);
    mpfr_mul(u.get(), a.y.get(), b.y.get(), MPFR_RNDN);
    mpfr_sub(re.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_mul(t.get(), a.x.get(), b.y.get(), MPFR_RNDN);
    mpfr_mul(u.get(), a.y.get(), b.x.get(), MPFR_RNDN);
    mpfr_add(im.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_add(a.x.get(), re.get(), c.x.get(), MPFR_RNDN);
    mpfr_add(a.y.get(), im.get(), c.y.get(), MPFR_RNDN);
}

struct Scene {
    const char* name;
    DeepView view;
    DeepInputs in;
    PictureSize size;
    int stride = 1; // every so many columns and rows
    // (arithmetic, event) pairs the scene must show at least once, or it would test little
    std::vector<std::pair<int, Event>> shows;
    // The reference's precision, if not the pass's: a low one makes its drift the largest term.
    mpfr_prec_t referencePrecision = 0;
    // Each offset's error stated this much larger, relative to it, than its rounding: the exact
    // pixel still lies within it, and a large E puts escape tests near the bound.
    double claimedError = 0;
};

// The render's reference, tables and offsets, as a pass makes them.
class Pass {
  public:
    explicit Pass(const Scene& scene)
        : scene_(scene), reference_(scene.referencePrecision
                                        ? std::make_shared<const ReferenceOrbit>(
                                              scene.view, scene.in, scene.referencePrecision)
                                        : referenceOrbitFor(scene.view, scene.in, scene.size)) {
        for (int i = 0; i < scene.size.width; ++i)
            columns_.push_back(
                axisOffset(columnX(scene.view, i, scene.size), reference_->startX()));
        for (int j = 0; j < scene.size.height; ++j)
            rows_.push_back(axisOffset(rowY(scene.view, j, scene.size), reference_->startY()));
        const auto largest = [](const std::vector<AxisOffset>& offsets) {
            FloatExp bound = 0;
            for (const AxisOffset& offset : offsets)
                if (bound < abs(offset.value) + offset.error)
                    bound = abs(offset.value) + offset.error;
            return bound;
        };
        const FloatExp offsets = (largest(columns_) + largest(rows_)) * FloatExp(1 + 0x1p-50);
        const FloatExp bound = scene.in.type == kMandelbrot ? offsets : FloatExp();
        tables_ = std::make_unique<BlaTables>(
            BlaTables{BlaTableIn<double>(*reference_, scene.in,
                                         (bound.toDouble() + 0x1p-1000) * (1 + 0x1p-50)),
                      std::nullopt});
        if (!offsets.isAbove(-400))
            tables_->tiny.emplace(*reference_, scene.in, bound);
        tables_->inputs = scene.in;
    }

    const ReferenceOrbit& reference() const { return *reference_; }
    const BlaTables& tables() const { return *tables_; }
    PixelOffset offset(int i, int j) const {
        PixelOffset offset{
            columns_[i].value, rows_[j].value, columns_[i].error + rows_[j].error,
            columns_[i].low,   rows_[j].low,   columns_[i].preciseError + rows_[j].preciseError};
        offset.error =
            offset.error + (abs(offset.x) + abs(offset.y)) * FloatExp(scene_.claimedError);
        return offset;
    }

  private:
    const Scene& scene_;
    std::shared_ptr<const ReferenceOrbit> reference_;
    std::vector<AxisOffset> columns_;
    std::vector<AxisOffset> rows_;
    std::unique_ptr<BlaTables> tables_;
};

// The exact orbit of the reference's start, and the exact escape bound.
class ExactReference {
  public:
    ExactReference(const Scene& scene, const ReferenceOrbit& reference, mpfr_prec_t precision)
        : precision_(precision), julia_(scene.in.type != kMandelbrot), origin_(precision),
          escapeSquared_(precision), preciseCircle_(fractal::preciseCircle(scene.in)) {
        Complex z(precision), c(precision);
        if (julia_) {
            mpfr_set_q(z.x.get(), reference.startX().get_mpq_t(), MPFR_RNDN);
            mpfr_set_q(z.y.get(), reference.startY().get_mpq_t(), MPFR_RNDN);
            mpfr_set_q(c.x.get(), scene.in.jx.rational().get_mpq_t(), MPFR_RNDN);
            mpfr_set_q(c.y.get(), scene.in.jy.rational().get_mpq_t(), MPFR_RNDN);
            mpfr_hypot(escapeSquared_.get(), c.x.get(), c.y.get(), MPFR_RNDN);
            mpfr_add_ui(escapeSquared_.get(), escapeSquared_.get(), 4, MPFR_RNDN);
        } else {
            mpfr_set_zero(z.x.get(), 1);
            mpfr_set_zero(z.y.get(), 1);
            mpfr_set_q(c.x.get(), reference.startX().get_mpq_t(), MPFR_RNDN);
            mpfr_set_q(c.y.get(), reference.startY().get_mpq_t(), MPFR_RNDN);
            mpfr_set_ui(escapeSquared_.get(), 4, MPFR_RNDN);
        }
        origin_ = c;
        for (std::size_t n = 0; n < reference.size(); ++n) {
            orbit_.push_back(z);
            const Complex square = z;
            multiplyAdd(z, square, c, precision);
        }
    }

    const Complex& at(std::size_t n) const { return orbit_[n]; }
    const Complex& origin() const { return origin_; }
    bool julia() const { return julia_; }
    const PreciseCircle& preciseCircle() const { return preciseCircle_; }
    // sqrt(4) or sqrt(4 + |c|)
    BigFloat radius() const {
        BigFloat r(precision_);
        mpfr_sqrt(r.get(), escapeSquared_.get(), MPFR_RNDN);
        return r;
    }
    // Exactly outside the escape bound: |z|^2 > 4, or for Julia |z - c|^2 > 4 + |c|.
    bool escaped(const Complex& z) const {
        BigFloat x(precision_), y(precision_), r(precision_);
        mpfr_set(x.get(), z.x.get(), MPFR_RNDN);
        mpfr_set(y.get(), z.y.get(), MPFR_RNDN);
        if (julia_) {
            mpfr_sub(x.get(), x.get(), origin_.x.get(), MPFR_RNDN);
            mpfr_sub(y.get(), y.get(), origin_.y.get(), MPFR_RNDN);
        }
        mpfr_sqr(x.get(), x.get(), MPFR_RNDN);
        mpfr_sqr(y.get(), y.get(), MPFR_RNDN);
        mpfr_add(r.get(), x.get(), y.get(), MPFR_RNDN);
        return mpfr_greater_p(r.get(), escapeSquared_.get());
    }

  private:
    mpfr_prec_t precision_;
    bool julia_;
    std::vector<Complex> orbit_;
    Complex origin_;
    BigFloat escapeSquared_;
    PreciseCircle preciseCircle_;
};

// The distance of the exact (x, y) from a rounded pair, rounded up.
template <typename T> BigFloat distance(const Complex& exact, T x, T y, mpfr_prec_t precision) {
    const Directed up(precision, MPFR_RNDU);
    BigFloat dx(precision), dy(precision), r(precision);
    mpfr_sub(dx.get(), exact.x.get(), up.of(x).get(), MPFR_RNDN);
    mpfr_sub(dy.get(), exact.y.get(), up.of(y).get(), MPFR_RNDN);
    mpfr_hypot(r.get(), dx.get(), dy.get(), MPFR_RNDU);
    return r;
}

// The escape bound as the double-double escape tests take it: the origin within its error, the
// square of the radius within its own.
void checkPreciseCircle(const ExactReference& exact, mpfr_prec_t precision,
                        const std::string& name) {
    const PreciseCircle& circle = exact.preciseCircle();
    const Directed down(precision, MPFR_RNDD);
    if (exact.julia()) {
        EXPECT_LE(
            mpfr_cmp(distance(exact.origin(), circle.originX, circle.originY, precision).get(),
                     down.of(circle.originError).get()),
            0)
            << name << ": the origin in double-double";
    }
    const BigFloat radius = exact.radius();
    BigFloat apart(precision);
    mpfr_sqr(apart.get(), radius.get(), MPFR_RNDN);
    mpfr_sub(apart.get(), apart.get(), down.of(circle.squared).get(), MPFR_RNDN);
    mpfr_abs(apart.get(), apart.get(), MPFR_RNDN);
    EXPECT_LE(mpfr_cmp(apart.get(), down.of(circle.squaredError).get()), 0)
        << name << ": the radius squared in double-double";
    EXPECT_GE(mpfr_cmp(down.of(circle.radiusHigh).get(), radius.get()), 0) << name;
}

// The reference's points each lie within their stated error of the exact orbit, in every form a
// pixel reads them.
void checkReference(const ReferenceOrbit& reference, const ExactReference& exact, bool julia,
                    mpfr_prec_t precision, const std::string& name) {
    const Directed down(precision, MPFR_RNDD);
    for (std::size_t n = 0; n < reference.size(); ++n) {
        const NearPoint& near = reference.near(n);
        const TinyPoint& tiny = reference.tiny(n);
        const PrecisePoint& precise = reference.precise(n);
        const Complex& z = exact.at(n);
        EXPECT_LE(mpfr_cmp(distance(z, near.x, near.y, precision).get(), down.of(near.error).get()),
                  0)
            << name << " near point " << n;
        EXPECT_LE(mpfr_cmp(distance(z, tiny.x, tiny.y, precision).get(), down.of(tiny.error).get()),
                  0)
            << name << " tiny point " << n;
        if (std::fabs(near.x) + std::fabs(near.y) < ReferenceOrbit::kTinyPreciseBelow) {
            const TinyPrecisePoint& low = reference.tinyPrecise(n);
            EXPECT_LE(mpfr_cmp(distance(z, DoubleDoubleExp::fromParts(tiny.x, low.xLow),
                                        DoubleDoubleExp::fromParts(tiny.y, low.yLow), precision)
                                   .get(),
                               down.of(low.error).get()),
                      0)
                << name << " tiny precise point " << n;
        }
        EXPECT_LE(mpfr_cmp(distance(z, DoubleDouble(near.x, precise.xLow),
                                    DoubleDouble(near.y, precise.yLow), precision)
                               .get(),
                           down.of(precise.error).get()),
                  0)
            << name << " precise point " << n;
        if (const RadiusPoint* point = reference.radiusPoint(n)) {
            Complex kept(precision);
            mpfr_set(kept.x.get(), point->x.get(), MPFR_RNDN);
            mpfr_set(kept.y.get(), point->y.get(), MPFR_RNDN);
            EXPECT_LE(
                mpfr_cmp(distance(z, kept.x, kept.y, precision).get(), down.of(point->drift).get()),
                0)
                << name << " radius point " << n;
        }
        if (julia) {
            Complex fromStart(precision);
            mpfr_sub(fromStart.x.get(), z.x.get(), exact.at(0).x.get(), MPFR_RNDN);
            mpfr_sub(fromStart.y.get(), z.y.get(), exact.at(0).y.get(), MPFR_RNDN);
            EXPECT_LE(
                mpfr_cmp(distance(fromStart, tiny.fromStartX, tiny.fromStartY, precision).get(),
                         down.of(tiny.error).get()),
                0)
                << name << " from the start " << n;
            EXPECT_LE(mpfr_cmp(distance(fromStart, tiny.fromStartX.toDouble(),
                                        tiny.fromStartY.toDouble(), precision)
                                   .get(),
                               down.of(near.error).get()),
                      0)
                << name << " from the start in doubles " << n;
        }
    }
}

// Follows one pixel exactly.
class ExactTrace : public PixelTrace {
  public:
    ExactTrace(const Pass& pass, const ExactReference& exact, const Scene& scene, int i, int j,
               mpfr_prec_t precision,
               std::array<std::array<std::int64_t, kEvents>, kArithmetics>& shown)
        : pass_(pass), exact_(exact), julia_(scene.in.type != kMandelbrot), precision_(precision),
          delta_(precision), constant_(precision), shown_(shown),
          name_(std::string(scene.name) + " pixel " + std::to_string(i) + "," + std::to_string(j)) {
        const ReferenceOrbit& reference = pass.reference();
        const mpq_class x = columnX(scene.view, i, scene.size) - reference.startX();
        const mpq_class y = rowY(scene.view, j, scene.size) - reference.startY();
        Complex& start = julia_ ? pixelStart_ : constant_;
        mpfr_set_q(start.x.get(), x.get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(start.y.get(), y.get_mpq_t(), MPFR_RNDN);
        Complex& zero = julia_ ? constant_ : pixelStart_;
        mpfr_set_zero(zero.x.get(), 1);
        mpfr_set_zero(zero.y.get(), 1);
    }

    void seen(const Seen<double>& seen) override { follow(seen); }
    void seen(const Seen<FloatExp>& seen) override { follow(seen); }
    void seen(const Seen<DoubleDouble>& seen) override { follow(seen); }
    void seen(const Seen<DoubleDoubleExp>& seen) override { follow(seen); }

    double worstRatio() const { return worst_; }

  private:
    template <typename T> void follow(const Seen<T>& seen) {
        ++shown_[arithmeticOf(T())][static_cast<int>(seen.event)];
        const std::string at = name_ + " " + kArithmeticNames[arithmeticOf(T())] + " event " +
                               std::to_string(static_cast<int>(seen.event)) + " m " +
                               std::to_string(seen.mBefore) + " to " + std::to_string(seen.m) +
                               " count " + std::to_string(seen.count);
        if (seen.event != Event::Escaped && seen.event != Event::Unsure && pending_) {
            // The last escape test decided that z stays.
            EXPECT_FALSE(exact_.escaped(exactZ(*pending_))) << at << ": stays, but z escapes";
            EXPECT_TRUE(pendingMayStay_) << at << ": stays, within the bound of the escape radius";
            pending_.reset();
        }
        switch (seen.event) {
        case Event::Start:
            delta_ = pixelStart_;
            pending_.reset();
            if (!julia_)
                checkConstant(seen.constant, at);
            break;
        case Event::Step:
            checkStep(seen, at);
            stepExactly(seen.mBefore, seen.m);
            pending_ = seen.m;
            pendingMayStay_ = decidable(seen.after, seen.m) < 0;
            break;
        case Event::Skip:
            checkSkip(seen, at);
            stepExactly(seen.mBefore, seen.m, at);
            pending_ = seen.m;
            pendingMayStay_ = decidable(seen.after, seen.m) < 0;
            break;
        case Event::Rebase:
            checkRebase(seen, at);
            for (BigFloat* part : {&delta_.x, &delta_.y}) {
                const bool real = part == &delta_.x;
                mpfr_add(part->get(), part->get(),
                         (real ? exact_.at(seen.mBefore).x : exact_.at(seen.mBefore).y).get(),
                         MPFR_RNDN);
                mpfr_sub(part->get(), part->get(), (real ? exact_.at(0).x : exact_.at(0).y).get(),
                         MPFR_RNDN);
            }
            break;
        case Event::Escaped:
            EXPECT_TRUE(pending_ && *pending_ == seen.m) << at;
            EXPECT_TRUE(exact_.escaped(exactZ(seen.m))) << at << ": escapes, but z stays";
            EXPECT_GT(decidable(seen.after, seen.m), 0)
                << at << ": escapes, within the bound of the escape radius";
            pending_.reset();
            break;
        case Event::Unsure:
            pending_.reset();
            break;
        case Event::Flush:
            checkFlush(seen, at);
            break;
        case Event::Switch:
        case Event::Stayed:
            break;
        }
        contains(seen.after, at);
    }

    // Whether the escape test may decide from the rounded z = Z̃ + δ̃ as the steps take it, and
    // the stated terms of its distance from the exact z: E, the reference point's error, and
    // the roundings of δ̃ to a double and of the sum, 2^-52 (|z̃| + |δ̃|) + 2^-1000. 1 when z lies
    // outside the escape radius for certain, -1 inside, 0 when the terms cannot tell.
    template <typename T> int decidable(const PixelDifference<T>& d, std::size_t m) const {
        const NearPoint& next = pass_.reference().near(m);
        const double fx = toDouble(d.x), fy = toDouble(d.y);
        const double x = next.x + fx, y = next.y + fy;
        const Directed near(precision_, MPFR_RNDN);
        BigFloat terms = near.add(near.of(d.error), near.of(next.error));
        BigFloat sums = near.add(near.sum(x, y), near.sum(fx, fy));
        assign(terms,
               near.add(terms, near.add(near.mul(near.of(0x1p-52), sums), near.of(0x1p-1000))));
        BigFloat dx = near.of(x), dy = near.of(y), r(precision_);
        if (exact_.julia()) {
            mpfr_sub(dx.get(), dx.get(), exact_.origin().x.get(), MPFR_RNDN);
            mpfr_sub(dy.get(), dy.get(), exact_.origin().y.get(), MPFR_RNDN);
        }
        mpfr_hypot(r.get(), dx.get(), dy.get(), MPFR_RNDN);
        if (const int side = sideOf(r, terms); side != 0)
            return side;
        if constexpr (kPrecise<T>)
            if (const int side = preciselyDecidable(d, m); side != 0)
                return side;
        return radiusDecidable(d, m);
    }

    // 1 outside the radius, -1 inside, 0 when r ± terms lie on both sides.
    int sideOf(const BigFloat& r, const BigFloat& terms) const {
        const BigFloat radius = exact_.radius();
        BigFloat low(precision_), high(precision_);
        mpfr_sub(low.get(), r.get(), terms.get(), MPFR_RNDN);
        mpfr_add(high.get(), r.get(), terms.get(), MPFR_RNDN);
        if (mpfr_greater_p(low.get(), radius.get()))
            return 1;
        return mpfr_lessequal_p(high.get(), radius.get()) ? -1 : 0;
    }

    // The same in double-double, where doubles cannot tell: z̃ = Z̃ + δ̃ summed in double-double,
    // within E + w + 2^-98 (|Z̃| + |δ̃|) + 2^-1000 of z; Julia's z̃ - c̃ in double-double adds c̃'s
    // error and 2^-98 (|z̃| + |c̃|).
    template <typename T> int preciselyDecidable(const PixelDifference<T>& d, std::size_t m) const {
        DoubleDouble zx, zy;
        double w;
        point(m, zx, zy, w);
        const DoubleDouble dx = inDoubleDouble(d.x), dy = inDoubleDouble(d.y);
        DoubleDouble x = zx + dx, y = zy + dy;
        const Directed near(precision_, MPFR_RNDN);
        BigFloat terms = near.add(near.of(d.error), near.of(w));
        assign(terms, near.add(terms, near.mul(near.of(0x1p-98),
                                               near.add(near.sum(zx, zy), near.sum(dx, dy)))));
        assign(terms, near.add(terms, near.of(0x1p-1000)));
        if (julia_) {
            const PreciseCircle& circle = exact_.preciseCircle();
            assign(terms, near.add(near.add(terms, near.of(circle.originError)),
                                   near.mul(near.of(0x1p-98),
                                            near.add(near.sum(x, y),
                                                     near.sum(circle.originX, circle.originY)))));
            x = x - circle.originX;
            y = y - circle.originY;
        }
        const BigFloat r = near.modulus(x, y), radius = exact_.radius();
        BigFloat low(precision_), high(precision_);
        mpfr_sub(low.get(), r.get(), terms.get(), MPFR_RNDN);
        mpfr_add(high.get(), r.get(), terms.get(), MPFR_RNDN);
        if (mpfr_greater_p(low.get(), radius.get()))
            return 1;
        return mpfr_lessequal_p(high.get(), radius.get()) ? -1 : 0;
    }

    // The same from Z_m in MPFR, where the reference keeps it near the radius: z lies within
    // E and its drift of Z_m + δ̃.
    template <typename T> int radiusDecidable(const PixelDifference<T>& d, std::size_t m) const {
        const RadiusPoint* point = pass_.reference().radiusPoint(m);
        if (!point)
            return 0;
        const Directed near(precision_, MPFR_RNDN);
        const BigFloat x = near.add(near.of(point->x), near.of(d.x));
        const BigFloat y = near.add(near.of(point->y), near.of(d.y));
        BigFloat r(precision_);
        mpfr_hypot(r.get(), x.get(), y.get(), MPFR_RNDN);
        return sideOf(r, near.add(near.of(d.error), near.of(point->drift)));
    }

    static DoubleDouble inDoubleDouble(DoubleDouble value) { return value; }
    static DoubleDouble inDoubleDouble(DoubleDoubleExp value) { return value.toDoubleDouble(); }
    static double toDouble(double value) { return value; }
    static double toDouble(FloatExp value) { return value.toDouble(); }
    static double toDouble(DoubleDouble value) { return value.toDouble(); }
    static double toDouble(DoubleDoubleExp value) { return value.toDouble(); }

    Complex exactZ(std::size_t m) const {
        Complex z(precision_);
        mpfr_add(z.x.get(), exact_.at(m).x.get(), delta_.x.get(), MPFR_RNDN);
        mpfr_add(z.y.get(), exact_.at(m).y.get(), delta_.y.get(), MPFR_RNDN);
        return z;
    }

    // A skip's points between its ends are counted without their escape tests: each must stay.
    void stepExactly(std::size_t from, std::size_t to, const std::string& at = {}) {
        Complex factor(precision_);
        for (std::size_t k = from; k < to; ++k) {
            if (k > from && !at.empty()) {
                EXPECT_FALSE(exact_.escaped(exactZ(k)))
                    << at << ": z escapes within the skip at " << k;
            }
            // δ' = (2 Z + δ) δ + δc
            mpfr_mul_2ui(factor.x.get(), exact_.at(k).x.get(), 1, MPFR_RNDN);
            mpfr_mul_2ui(factor.y.get(), exact_.at(k).y.get(), 1, MPFR_RNDN);
            mpfr_add(factor.x.get(), factor.x.get(), delta_.x.get(), MPFR_RNDN);
            mpfr_add(factor.y.get(), factor.y.get(), delta_.y.get(), MPFR_RNDN);
            multiplyAdd(delta_, factor, constant_, precision_);
        }
    }

    // |δ - δ̃| <= E, the invariant.
    template <typename T> void contains(const PixelDifference<T>& d, const std::string& at) {
        const Directed down(precision_, MPFR_RNDD);
        const BigFloat bound = down.of(d.error);
        if (!mpfr_number_p(bound.get()))
            return;
        const BigFloat apart = distance(delta_, d.x, d.y, precision_);
        ASSERT_TRUE(mpfr_number_p(apart.get())) << at;
        EXPECT_LE(mpfr_cmp(apart.get(), bound.get()), 0)
            << at << ": |δ - δ̃| " << mpfr_get_d(apart.get(), MPFR_RNDU) << " past E "
            << mpfr_get_d(bound.get(), MPFR_RNDD);
        if (!mpfr_zero_p(bound.get())) {
            BigFloat ratio(precision_);
            mpfr_div(ratio.get(), apart.get(), bound.get(), MPFR_RNDU);
            worst_ = std::max(worst_, mpfr_get_d(ratio.get(), MPFR_RNDU));
        }
    }

    // δc lies within its stated error, and its size is |x| + |y|, rounded as the bound's own
    // arithmetic rounds, which its margin covers.
    template <typename T> void checkConstant(const PixelConstant<T>& c, const std::string& at) {
        const Directed down(precision_, MPFR_RNDD), up(precision_, MPFR_RNDU);
        EXPECT_LE(mpfr_cmp(distance(constant_, c.x, c.y, precision_).get(), down.of(c.error).get()),
                  0)
            << at << ": δc";
        EXPECT_LE(mpfr_cmp(up.mul(up.sum(c.x, c.y), 1 - 0x1p-52).get(), down.of(c.sum).get()), 0)
            << at << ": |δc|";
    }

    // The new E against its terms from the state before: at least them, exactly evaluated, and
    // no more than the margins above.
    void expectTerms(const BigFloat& low, const BigFloat& high, const BigFloat& bound,
                     const std::string& what) {
        EXPECT_GE(mpfr_cmp(bound.get(), low.get()), 0)
            << what << ": E " << mpfr_get_d(bound.get(), MPFR_RNDN) << " under its terms "
            << mpfr_get_d(low.get(), MPFR_RNDU);
        BigFloat most(precision_);
        mpfr_mul_d(most.get(), high.get(), 1 + kLooseness, MPFR_RNDU);
        EXPECT_LE(mpfr_cmp(bound.get(), most.get()), 0)
            << what << ": E " << mpfr_get_d(bound.get(), MPFR_RNDN) << " loose over its terms "
            << mpfr_get_d(high.get(), MPFR_RNDU);
    }

    // Z̃_m and w as the steps of this arithmetic read them.
    void point(std::size_t m, double& x, double& y, double& w) const {
        const NearPoint& p = pass_.reference().near(m);
        x = p.x;
        y = p.y;
        w = p.error;
    }
    void point(std::size_t m, FloatExp& x, FloatExp& y, FloatExp& w) const {
        const TinyPoint& p = pass_.reference().tiny(m);
        x = p.x;
        y = p.y;
        w = p.error;
    }
    void point(std::size_t m, DoubleDouble& x, DoubleDouble& y, double& w) const {
        const ReferenceOrbit& reference = pass_.reference();
        x = DoubleDouble(reference.near(m).x, reference.precise(m).xLow);
        y = DoubleDouble(reference.near(m).y, reference.precise(m).yLow);
        w = reference.precise(m).error;
    }
    // with an exponent: the low halves' loss at the high halves' scale, 2^-700 past 1, rounded
    // up; below the doubles' reach, the FloatExp and its low halves with an exponent
    void point(std::size_t m, DoubleDoubleExp& x, DoubleDoubleExp& y, FloatExp& w) const {
        const ReferenceOrbit& reference = pass_.reference();
        const NearPoint& near = reference.near(m);
        if (std::fabs(near.x) + std::fabs(near.y) < ReferenceOrbit::kTinyPreciseBelow) {
            const TinyPoint& tiny = reference.tiny(m);
            const TinyPrecisePoint& low = reference.tinyPrecise(m);
            x = DoubleDoubleExp::fromParts(tiny.x, low.xLow);
            y = DoubleDoubleExp::fromParts(tiny.y, low.yLow);
            w = (low.error + FloatExp(0x1p-1000) * (abs(tiny.x) + abs(tiny.y))) *
                FloatExp(1 + 0x1p-50);
            return;
        }
        DoubleDouble px, py;
        double pw;
        point(m, px, py, pw);
        x = px;
        y = py;
        w = (pw + (std::fabs(near.x) + std::fabs(near.y) >= 1 ? 0x1p-700 : 0)) * (1 + 0x1p-50);
    }

    template <typename T> BigFloat underflow(const Directed& r, T) const {
        // FloatExp loses nothing to underflow within a step; its flushes between steps add
        // their own bound. Double-double with an exponent loses within its rounding.
        if constexpr (std::is_same_v<T, FloatExp> || std::is_same_v<T, DoubleDoubleExp>)
            return r.of(0.0);
        else
            return r.of(0x1p-1060);
    }

    // E' = E (2 |z̃| + 2 w + E) + |δ̃| (2 w + ε (2 |Z̃| + |δ̃|)) + |δc error| + ε |δc| + u,
    // each |.| as |x| + |y| but |z̃|, which the step has in fullMagnitude.
    template <typename T> void checkStep(const Seen<T>& seen, const std::string& at) {
        T zx, zy;
        PixelBound<T> w;
        point(seen.mBefore, zx, zy, w);
        const PixelDifference<T>& d = seen.before;
        // fullMagnitude bounds |Z̃ + δ̃|
        const Directed down(precision_, MPFR_RNDD);
        {
            const Directed near(precision_, MPFR_RNDN);
            const BigFloat x = near.add(zx, d.x), y = near.add(zy, d.y);
            BigFloat zd(precision_);
            mpfr_hypot(zd.get(), x.get(), y.get(), MPFR_RNDU);
            EXPECT_LE(mpfr_cmp(zd.get(), down.of(d.fullMagnitude).get()), 0)
                << at << ": |z̃| past fullMagnitude";
        }
        const double eps = stepRounding(T());
        const auto terms = [&](mpfr_rnd_t rounding) {
            const Directed r(precision_, rounding);
            const BigFloat twiceW = r.mul(2.0, w);
            const BigFloat zSum = r.sum(zx, zy), dSum = r.sum(d.x, d.y);
            const BigFloat growth = r.mul(
                r.of(d.error), r.add(r.add(r.mul(2.0, d.fullMagnitude), twiceW), r.of(d.error)));
            const BigFloat ownRounding = r.mul(r.of(eps), r.add(r.mul(r.of(2.0), zSum), dSum));
            const BigFloat drift = r.mul(dSum, r.add(twiceW, ownRounding));
            const BigFloat constant =
                r.add(r.add(r.of(seen.constant.error), r.mul(r.of(eps), r.of(seen.constant.sum))),
                      underflow(r, T()));
            return r.add(r.add(growth, drift), constant);
        };
        expectTerms(terms(MPFR_RNDD), terms(MPFR_RNDU), down.of(seen.after.error), at + " step");
    }

    // E' = (L + L' (s + E)) E + γ + s (α + s (β + s κ)) + |B| |δc error|
    //      + ε (|A| |δ̃| + |B| |δc| + |C| |δ̃|²) + u, s = |δ̃|, each |.| of a pair as |x| + |y|.
    template <typename T> void checkSkip(const Seen<T>& seen, const std::string& at) {
        const BlaNodeIn<T>& node = *seen.node;
        const PixelDifference<T>& d = seen.before;
        const double eps = stepRounding(T());
        const auto terms = [&](mpfr_rnd_t rounding) {
            const Directed r(precision_, rounding);
            // the skip's s rounds |δ̃| up; the most its terms may be takes its own rounding
            BigFloat s = r.modulus(d.x, d.y);
            if (rounding == MPFR_RNDU)
                assign(s, r.add(r.mul(s, r.of(1 + 0x1p-48)), r.of(0x1p-500)));
            const BigFloat lipschitz = r.add(
                r.of(node.lipschitz), r.mul(r.of(node.lipschitzSlope), r.add(s, r.of(d.error))));
            BigFloat rest = r.of(node.kappa);
            for (const T& next : {node.beta, node.alpha})
                assign(rest, r.add(r.mul(rest, s), r.of(next)));
            assign(rest, r.add(r.mul(rest, s), r.of(node.gamma)));
            const BigFloat aSum = r.sum(node.ax, node.ay), bSum = r.sum(node.bx, node.by),
                           cSum = r.sum(node.cx, node.cy), dSum = r.sum(d.x, d.y);
            const BigFloat roundings = r.mul(
                r.of(eps), r.add(r.add(r.mul(aSum, dSum), r.mul(bSum, r.of(seen.constant.sum))),
                                 r.mul(cSum, r.mul(dSum, dSum))));
            BigFloat total = r.add(r.mul(lipschitz, r.of(d.error)), rest);
            assign(total, r.add(total, r.mul(bSum, r.of(seen.constant.error))));
            assign(total, r.add(r.add(total, roundings), underflow(r, T())));
            return total;
        };
        const Directed down(precision_, MPFR_RNDD);
        expectTerms(terms(MPFR_RNDD), terms(MPFR_RNDU), down.of(seen.after.error),
                    at + " skip of " + std::to_string(seen.m - seen.mBefore));
    }

    // E' >= E + |δ̃ - δ̃'|: what the flush took, or E rises to the flush's bound.
    template <typename T> void checkFlush(const Seen<T>& seen, const std::string& at) {
        const Directed down(precision_, MPFR_RNDD);
        Complex before(precision_);
        // named, since mpfr_set is a macro that reads its source twice
        const BigFloat x = down.of(seen.before.x), y = down.of(seen.before.y);
        mpfr_set(before.x.get(), x.get(), MPFR_RNDN);
        mpfr_set(before.y.get(), y.get(), MPFR_RNDN);
        const BigFloat lost = distance(before, seen.after.x, seen.after.y, precision_);
        const BigFloat least = down.add(down.of(seen.before.error), lost);
        EXPECT_GE(mpfr_cmp(down.of(seen.after.error).get(), least.get()), 0)
            << at << ": a flush without its loss";
    }

    // Z̃_m, or Z̃_m - Z̃_0, as a rebase adds it, and its error.
    void base(std::size_t m, double& x, double& y, double& w) const {
        const ReferenceOrbit& reference = pass_.reference();
        if (julia_) {
            x = reference.tiny(m).fromStartX.toDouble();
            y = reference.tiny(m).fromStartY.toDouble();
        } else {
            x = reference.near(m).x;
            y = reference.near(m).y;
        }
        w = reference.near(m).error;
    }
    void base(std::size_t m, FloatExp& x, FloatExp& y, FloatExp& w) const {
        const TinyPoint& p = pass_.reference().tiny(m);
        x = julia_ ? p.fromStartX : p.x;
        y = julia_ ? p.fromStartY : p.y;
        w = p.error;
    }
    void base(std::size_t m, DoubleDouble& x, DoubleDouble& y, double& w) const {
        point(m, x, y, w);
        if (!julia_)
            return;
        DoubleDouble x0, y0;
        double w0;
        point(0, x0, y0, w0);
        const Directed up(precision_, MPFR_RNDU);
        // the subtraction's rounding in double-double, and Z_0's own error
        const BigFloat sums = up.add(up.add(up.absolute(x), up.absolute(y)),
                                     up.add(up.absolute(x0), up.absolute(y0)));
        w = mpfr_get_d(up.add(up.add(up.of(w), up.of(w0)), up.mul(up.of(0x1p-98), sums)).get(),
                       MPFR_RNDD);
        x = x - x0;
        y = y - y0;
    }

    // Julia's base with an exponent from the two points, with both errors and the subtraction's
    void base(std::size_t m, DoubleDoubleExp& x, DoubleDoubleExp& y, FloatExp& w) const {
        point(m, x, y, w);
        if (!julia_)
            return;
        DoubleDoubleExp x0, y0;
        FloatExp w0;
        point(0, x0, y0, w0);
        const Directed up(precision_, MPFR_RNDU);
        const BigFloat sums = up.add(up.add(up.absolute(x), up.absolute(y)),
                                     up.add(up.absolute(x0), up.absolute(y0)));
        const BigFloat total = up.add(up.add(up.of(w), up.of(w0)), up.mul(up.of(0x1p-98), sums));
        long exponent = 0;
        const double mantissa = mpfr_get_d_2exp(&exponent, total.get(), MPFR_RNDD);
        w = FloatExp::normalized(mantissa, exponent);
        x = x - x0;
        y = y - y0;
    }

    // E' = E + w_base + ρ |δ̃'| + (double-double) 2^-98 (|base| + |δ̃|) + u, before the margin.
    template <typename T> void checkRebase(const Seen<T>& seen, const std::string& at) {
        T bx, by;
        PixelBound<T> w;
        base(seen.mBefore, bx, by, w);
        const auto terms = [&](mpfr_rnd_t rounding) {
            const Directed r(precision_, rounding);
            BigFloat total = r.add(r.of(seen.before.error), r.of(w));
            assign(total, r.add(total, r.mul(r.of(resultRounding(T())),
                                             r.modulus(seen.after.x, seen.after.y))));
            if constexpr (kPrecise<T>)
                assign(total, r.add(total, r.mul(r.of(0x1p-98),
                                                 r.add(r.sum(bx, by),
                                                       r.sum(seen.before.x, seen.before.y)))));
            assign(total, r.add(total, underflow(r, T())));
            return total;
        };
        const Directed down(precision_, MPFR_RNDD);
        expectTerms(terms(MPFR_RNDD), terms(MPFR_RNDU), down.of(seen.after.error), at + " rebase");
    }

    const Pass& pass_;
    const ExactReference& exact_;
    bool julia_;
    mpfr_prec_t precision_;
    Complex delta_;
    Complex constant_; // δc exactly; 0 for Julia
    Complex pixelStart_{precision_};
    std::optional<std::size_t> pending_; // the step whose escape test said z stays
    bool pendingMayStay_ = false;        // and whether its terms allowed it to
    std::array<std::array<std::int64_t, kEvents>, kArithmetics>& shown_;
    std::string name_;
    double worst_ = 0;
};

class PixelTraces : public testing::TestWithParam<Scene> {};

TEST_P(PixelTraces, TheExactDifferenceStaysWithinTheBoundAtEveryChange) {
    const Scene& scene = GetParam();
    const long savedMin = mpfr_get_emin();
    mpfr_set_emin(mpfr_get_emin_min()); // FloatExp's underflow bound lies far below MPFR's
    const Pass pass(scene);
    const ReferenceOrbit& reference = pass.reference();
    const mpfr_prec_t precision =
        std::max<mpfr_prec_t>(2048, reference.precision() + 1024); // thousands of bits past δ̃
    const ExactReference exact(scene, reference, precision);
    checkReference(reference, exact, scene.in.type != kMandelbrot, precision, scene.name);
    checkPreciseCircle(exact, precision, scene.name);
    const PixelOrbit orbit(reference, scene.in, &pass.tables());
    std::array<std::array<std::int64_t, kEvents>, kArithmetics> shown{};
    double worst = 0;
    for (int i = 0; i < scene.size.width; i += scene.stride)
        for (int j = 0; j < scene.size.height; j += scene.stride) {
            ExactTrace trace(pass, exact, scene, i, j, precision, shown);
            const PixelOrbit::Count traced = orbit.count(pass.offset(i, j), &trace);
            // The trace watches; it changes nothing.
            const PixelOrbit::Count plain = orbit.count(pass.offset(i, j));
            EXPECT_EQ(traced.value, plain.value) << i << "," << j;
            worst = std::max(worst, trace.worstRatio());
        }
    std::string table;
    for (int a = 0; a < kArithmetics; ++a) {
        table.append("\n").append(kArithmeticNames[a]).append(":");
        for (const std::int64_t n : shown[a])
            table.append(" ").append(std::to_string(n));
    }
    for (const auto& [arithmetic, event] : scene.shows)
        EXPECT_GT(shown[arithmetic][static_cast<int>(event)], 0)
            << kArithmeticNames[arithmetic] << " event " << static_cast<int>(event)
            << "; events by arithmetic, Start to Stayed:" << table;
    RecordProperty("worstErrorOverBound", std::to_string(worst));
    mpfr_set_emin(savedMin);
}

// Near the Misiurewicz point i, centred a little off it, as the deep pictures' test takes it.
DeepView misiurewicz(int depth, PictureSize size) {
    const Decimal offset = Decimal::parse("1e-" + std::to_string(depth + 1));
    return locationView({offset * 3, Decimal(1) + offset * 2,
                         Decimal::parse("2e" + std::to_string(depth)), std::nullopt},
                        size);
}

DeepInputs inputs(int type, int maxIter, const char* jx = "0", const char* jy = "1") {
    DeepInputs in;
    in.type = type;
    in.maxIter = maxIter;
    in.jx = Decimal::parse(jx);
    in.jy = Decimal::parse(jy);
    return in;
}

DeepView square(const char* x, const char* y, const char* zoom, PictureSize size) {
    return locationView({Decimal::parse(x), Decimal::parse(y), Decimal::parse(zoom), std::nullopt},
                        size);
}

// On the edge between the bands of counts 2999 and 3000 in the seahorse valley, to 10^-77.
constexpr const char* kBandEdge =
    "0.00104753838805334073819406333335937528778302646946762474006022000608922430666";

// A point of the Julia set of i whose first step lands on 0: (1 - i) / sqrt 2, its real part.
std::string halfRootTwo(bool negative = false) {
    BigFloat x(1500);
    mpfr_set_ui(x.get(), 2, MPFR_RNDN);
    mpfr_rec_sqrt(x.get(), x.get(), MPFR_RNDN);
    if (negative)
        mpfr_neg(x.get(), x.get(), MPFR_RNDN);
    return testsupport::decimal(x);
}

// 5^(1/4): for the Julia set of i, whose escape radius is sqrt 5, z_1 - i = z_0² lies on it.
std::string fourthRootOfFive() {
    BigFloat x(1500);
    mpfr_set_ui(x.get(), 5, MPFR_RNDN);
    mpfr_sqrt(x.get(), x.get(), MPFR_RNDN);
    mpfr_sqrt(x.get(), x.get(), MPFR_RNDN);
    return testsupport::decimal(x);
}

// A square view centred beside the point (x, y), by offset in both axes.
DeepView beside(const std::string& x, const std::string& y, const char* offset, const char* zoom,
                PictureSize size) {
    const Decimal by = Decimal::parse(offset);
    return locationView(
        {Decimal::parse(x) + by, Decimal::parse(y) + by, Decimal::parse(zoom), std::nullopt}, size);
}

DeepView publicLocation(const char* name, PictureSize size) {
    const testsupport::PublicLocation& at = testsupport::publicLocation(name);
    return locationView(
        {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), std::nullopt},
        size);
}

Scene scene(const char* name, DeepView view, DeepInputs in, PictureSize size, int stride,
            std::vector<std::pair<int, Event>> shows) {
    return {name, std::move(view), std::move(in), size, stride, std::move(shows)};
}

Scene withReferencePrecision(Scene scene, mpfr_prec_t precision) {
    scene.referencePrecision = precision;
    return scene;
}
Scene withClaimedError(Scene scene, double claimed) {
    scene.claimedError = claimed;
    return scene;
}

std::vector<Scene> scenes() {
    using E = Event;
    const PictureSize small{16, 12};
    const auto seahorse = testsupport::seahorseJulia({8, 6});
    return {
        // Long skips in doubles, and rebases.
        scene("Mandelbrot1e20", misiurewicz(20, small), inputs(kMandelbrot, 1000), small, 1,
              {{kDoubles, E::Skip},
               {kDoubles, E::Step},
               {kDoubles, E::Rebase},
               {kDoubles, E::Escaped},
               {kFloatExp, E::Start}}),
        scene("Julia1e20", misiurewicz(20, small), inputs(kJulia, 1000), small, 1,
              {{kDoubles, E::Skip}, {kDoubles, E::Rebase}, {kDoubles, E::Escaped}}),
        // Far below the doubles: skips in FloatExp, and the switch to doubles.
        scene("Mandelbrot1e300", misiurewicz(300, small), inputs(kMandelbrot, 3000), small, 3,
              {{kFloatExp, E::Skip},
               {kFloatExp, E::Step},
               {kDoubles, E::Switch},
               {kDoubles, E::Escaped}}),
        // Pixels whose bound is stated far above their rounding: their escape tests fall within
        // it, where only the bound decides.
        withClaimedError(scene("JuliaClaimedLoose", misiurewicz(20, small), inputs(kJulia, 1000),
                               small, 1, {{kDoubles, E::Unsure}, {kDoubles, E::Escaped}}),
                         0x1p-8),
        withClaimedError(scene("MandelbrotClaimedLoose", misiurewicz(20, small),
                               inputs(kMandelbrot, 1000), small, 1,
                               {{kDoubles, E::Unsure}, {kDoubles, E::Escaped}}),
                         0x1p-8),
        // A reference of 54 bits beside c = 1, where z_2 = c² + c passes 2 by 3 (c - 1): its
        // drift of about 2^-47 is the largest term of those escape tests.
        withReferencePrecision(scene("LowPrecisionReference",
                                     square("1.00000000000000088817841970012523233890533447265625",
                                            "0", "2e15", small),
                                     inputs(kMandelbrot, 10), small, 1,
                                     {{kDoubles, E::Unsure}, {kDoubles, E::Step}}),
                               54),
        scene("Julia1e300", misiurewicz(300, small), inputs(kJulia, 3000), small, 3,
              {{kFloatExp, E::Skip}, {kDoubles, E::Switch}, {kDoubles, E::Escaped}}),
        // Orbits that return near 0: at the nucleus itself, where the reference's own drift is
        // all of its Z_3, and beside it, where pixels pass nearer 0 than the reference does and
        // rebase, in doubles and far below them.
        scene("Nucleus3", square(testsupport::periodThreeNucleus().c_str(), "0", "1e60", small),
              inputs(kMandelbrot, 2000), small, 2, {{kDoubles, E::Stayed}}),
        scene("BesideNucleus3",
              beside(testsupport::periodThreeNucleus(), "0", "3e-61", "1e60", small),
              inputs(kMandelbrot, 2000), small, 2,
              {{kDoubles, E::Rebase}, {kDoubles, E::Skip}, {kDoubles, E::Stayed}}),
        scene("BesideNucleus3Deep",
              beside(testsupport::periodThreeNucleus(), "0", "3e-301", "1e300", small),
              inputs(kMandelbrot, 2000), small, 2, {{kFloatExp, E::Rebase}, {kFloatExp, E::Skip}}),
        // A Julia point whose first step lands on 0, beside it far below the doubles.
        scene("JuliaThroughZero",
              beside(halfRootTwo(), halfRootTwo(true), "3e-301", "1e300", small),
              inputs(kJulia, 1000), small, 1,
              {{kFloatExp, E::Rebase}, {kDoubles, E::Rebase}, {kDoubles, E::Switch}}),
        // The needle: orbits along the escape bound itself, where doubles cannot tell an escape
        // and double-double takes the pixels up.
        scene("Needle", square("-1.99999999999999999999", "0", "1e18", small),
              inputs(kMandelbrot, 500), small, 1,
              {{kDoubles, E::Unsure}, {kDoubleDouble, E::Start}, {kDoubleDouble, E::Unsure}}),
        // rust-fractal's flake, whose orbit stays near |Z| = 2 for a quarter of its steps: skips
        // whose points near the escape bound use nearly all their room.
        scene("Flake", publicLocation("flake", {4, 3}), inputs(kMandelbrot, 60000), {4, 3}, 1,
              {{kFloatExp, E::Skip}, {kDoubles, E::Skip}, {kDoubles, E::Escaped}}),
        // Across the edge of two counts' bands at 10^-57, where every |z_2999| lies within
        // 10^-49 of 2: no doubles can tell, and each escape is told from the reference's Z_m
        // in MPFR.
        scene("BandEdge", square("-0.75", kBandEdge, "4e57", small), inputs(kMandelbrot, 60000),
              small, 2, {{kDoubles, E::Escaped}}),
        // Julia orbits that magnify errors past doubles, settled in double-double.
        scene("SeahorseJulia", seahorse.view, seahorse.in, {8, 6}, 1,
              {{kDoubleDouble, E::Skip},
               {kDoubleDouble, E::Step},
               {kDoubleDouble, E::Rebase},
               {kDoubleDouble, E::Escaped}}),
        // The needle far below the doubles: beside -2, outside it, z_2 passes 2 by 3e-20, and
        // inside it the orbits stay near 2 for many steps and then leave it. The reference keeps
        // those Z_m in MPFR, which tell each escape test already in FloatExp and doubles.
        scene("NeedleOutsideDeep", square("-2.00000000000000000001", "0", "1e150", small),
              inputs(kMandelbrot, 100), small, 1, {{kFloatExp, E::Escaped}}),
        scene("NeedleDeep", square("-1.99999999999999999999", "0", "1e150", small),
              inputs(kMandelbrot, 500), small, 2, {{kFloatExp, E::Step}, {kDoubles, E::Stayed}}),
        // Julia's irrational radius from either side by 3e-20 at the first step, far below the
        // doubles, which only double-double tells.
        scene("JuliaRadiusOutsideDeep", beside(fourthRootOfFive(), "0", "1e-20", "1e150", small),
              inputs(kJulia, 100), small, 3,
              {{kFloatExp, E::Unsure}, {kDoubleDoubleExp, E::Escaped}}),
        scene("JuliaRadiusInsideDeep", beside(fourthRootOfFive(), "0", "-1e-20", "1e150", small),
              inputs(kJulia, 100), small, 3,
              {{kFloatExp, E::Unsure}, {kDoubleDoubleExp, E::Escaped}}),
        // Pixels far below the doubles whose stated bound sends them to double-double, which
        // takes them with an exponent, skips by its own table, rebases, and switches to
        // double-double and back.
        withClaimedError(scene("MandelbrotClaimedLooseDeep", misiurewicz(300, small),
                               inputs(kMandelbrot, 3000), small, 3,
                               {{kDoubleDoubleExp, E::Skip},
                                {kDoubleDoubleExp, E::Step},
                                {kDoubleDouble, E::Switch},
                                {kDoubleDouble, E::Escaped}}),
                         0x1p-8),
        withClaimedError(scene("JuliaClaimedLooseDeep", misiurewicz(300, small),
                               inputs(kJulia, 3000), small, 3,
                               {{kDoubleDoubleExp, E::Skip}, {kDoubleDouble, E::Switch}}),
                         0x1p-8),
        withClaimedError(scene("JuliaThroughZeroClaimedLoose",
                               beside(halfRootTwo(), halfRootTwo(true), "3e-301", "1e300", small),
                               inputs(kJulia, 1000), small, 1,
                               {{kDoubleDoubleExp, E::Rebase}, {kDoubleDoubleExp, E::Start}}),
                         0x1p-2),
        // Differences that shrink past the doubles into FloatExp, then past FloatExp's own range,
        // and flush to 0.
        scene("JuliaCycleOfZero", square("0", "0", "1e50", {4, 4}), inputs(kJulia, 3000, "-1", "0"),
              {4, 4}, 1, {{kFloatExp, E::Switch}, {kFloatExp, E::Stayed}}),
    };
}

INSTANTIATE_TEST_SUITE_P(Scenes, PixelTraces, testing::ValuesIn(scenes()), testsupport::caseName);

} // namespace
