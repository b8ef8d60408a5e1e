#include "deep/big_float.h"
#include "deep/bla_table.h"
#include "deep/deep_view.h"
#include "deep/location.h"
#include "deep/reference_orbit.h"
#include "deep/upper_bound.h"
#include "engine/helper_threads.h"
#include "tests/support/period_three_nucleus.h"
#include "tests/support/public_locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace fractal;

namespace {

constexpr mpfr_prec_t kExact = 3000; // far past the reference's own precision

mpq_class exactly(double value) {
    return mpq_class(value);
}
mpq_class exactly(DoubleDouble value) {
    return mpq_class(value.hi) + mpq_class(value.lo);
}
mpq_class exactly(FloatExp value) {
    mpq_class scaled(value.mantissa);
    if (value.exponent >= 0)
        mpq_mul_2exp(scaled.get_mpq_t(), scaled.get_mpq_t(), value.exponent);
    else
        mpq_div_2exp(scaled.get_mpq_t(), scaled.get_mpq_t(), -value.exponent);
    return scaled;
}
double upper(double value) {
    return value;
}
double upper(DoubleDouble value) {
    return (value.hi + value.lo) * (1 + 0x1p-50);
}

// A complex number in MPFR at kExact bits.
struct Exact {
    BigFloat x{kExact};
    BigFloat y{kExact};
};

void set(Exact& z, const mpq_class& x, const mpq_class& y) {
    mpfr_set_q(z.x.get(), x.get_mpq_t(), MPFR_RNDN);
    mpfr_set_q(z.y.get(), y.get_mpq_t(), MPFR_RNDN);
}

double magnitude(const Exact& z) {
    BigFloat r(kExact);
    mpfr_hypot(r.get(), z.x.get(), z.y.get(), MPFR_RNDU);
    return mpfr_get_d(r.get(), MPFR_RNDU);
}

Exact zero() {
    Exact z;
    set(z, 0, 0);
    return z;
}

// a <- a b + c.
void multiplyAdd(Exact& a, const Exact& b, const Exact& c) {
    BigFloat t(kExact), u(kExact), re(kExact), im(kExact);
    mpfr_mul(t.get(), a.x.get(), b.x.get(), MPFR_RNDN);
    mpfr_mul(u.get(), a.y.get(), b.y.get(), MPFR_RNDN);
    mpfr_sub(re.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_mul(t.get(), a.x.get(), b.y.get(), MPFR_RNDN);
    mpfr_mul(u.get(), a.y.get(), b.x.get(), MPFR_RNDN);
    mpfr_add(im.get(), t.get(), u.get(), MPFR_RNDN);
    mpfr_add(a.x.get(), re.get(), c.x.get(), MPFR_RNDN);
    mpfr_add(a.y.get(), im.get(), c.y.get(), MPFR_RNDN);
}

struct Picture {
    DeepView view;
    DeepInputs in;
    ReferenceOrbit reference;
    std::vector<Exact> orbit; // the reference's exact orbit, far past its stated error
    mpq_class offsetBound;    // |x| + |y| of every pixel's offset from the start (Julia: 0)
    Exact origin;             // Julia: z stays while |z - origin| <= escape
    double escape = 2;
};

bool isJulia(const Picture& p) {
    return p.in.type != kMandelbrot;
}

// The view's reference and its exact orbit.
Picture picture(const DeepView& view, const DeepInputs& in, PictureSize size) {
    Picture p{view, in, ReferenceOrbit(view, in, pixelPrecision(view, size, 128)), {}, 0, {}};
    Exact c, z;
    if (isJulia(p)) {
        set(c, in.jx.rational(), in.jy.rational());
        set(z, p.reference.startX(), p.reference.startY());
        set(p.origin, in.jx.rational(), in.jy.rational());
        // sqrt(4 + |c|) from below, as the table's escape test takes it
        BigFloat root(200);
        mpfr_hypot(root.get(), c.x.get(), c.y.get(), MPFR_RNDD);
        mpfr_add_ui(root.get(), root.get(), 4, MPFR_RNDD);
        mpfr_sqrt(root.get(), root.get(), MPFR_RNDD);
        p.escape = mpfr_get_d(root.get(), MPFR_RNDD);
    } else {
        set(c, p.reference.startX(), p.reference.startY());
        set(z, 0, 0);
    }
    p.orbit.resize(p.reference.size());
    for (std::size_t n = 0; n < p.reference.size(); ++n) {
        mpfr_set(p.orbit[n].x.get(), z.x.get(), MPFR_RNDN);
        mpfr_set(p.orbit[n].y.get(), z.y.get(), MPFR_RNDN);
        Exact square;
        mpfr_set(square.x.get(), z.x.get(), MPFR_RNDN);
        mpfr_set(square.y.get(), z.y.get(), MPFR_RNDN);
        multiplyAdd(z, square, c);
    }
    if (!isJulia(p))
        p.offsetBound = ((view.xmax.rational() - view.xmin.rational()) +
                         (view.ymax.rational() - view.ymin.rational())) *
                        mpq_class(101, 100);
    return p;
}

// The public 1e50 location, whose orbit is far from any double: the low halves of the
// double-double reference matter there.
Picture picture() {
    const PictureSize size{64, 36};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    DeepInputs in;
    in.maxIter = 3000;
    return picture(locationView({Decimal::parse(at.re), Decimal::parse(at.im),
                                 Decimal::parse(at.zoom), std::nullopt},
                                size),
                   in, size);
}

// δ' = 2 Z δ + δ² + δc along the exact orbit, from step m, so many steps; each point it passes
// after the first must lie inside the escape bound.
void stepExactly(const Picture& p, std::size_t m, std::int64_t steps, Exact& d, const Exact& dc,
                 const char* arithmetic) {
    Exact z;
    for (std::int64_t k = 0; k < steps; ++k) {
        const Exact& zk = p.orbit[m + k];
        if (k > 0) {
            mpfr_add(z.x.get(), zk.x.get(), d.x.get(), MPFR_RNDN);
            mpfr_add(z.y.get(), zk.y.get(), d.y.get(), MPFR_RNDN);
            if (isJulia(p)) {
                mpfr_sub(z.x.get(), z.x.get(), p.origin.x.get(), MPFR_RNDN);
                mpfr_sub(z.y.get(), z.y.get(), p.origin.y.get(), MPFR_RNDN);
            }
            EXPECT_LE(magnitude(z), p.escape) << arithmetic << " m " << m << " step " << k;
        }
        // δ' = (2 Z + δ) δ + δc
        Exact factor;
        mpfr_mul_2ui(factor.x.get(), zk.x.get(), 1, MPFR_RNDN);
        mpfr_mul_2ui(factor.y.get(), zk.y.get(), 1, MPFR_RNDN);
        mpfr_add(factor.x.get(), factor.x.get(), d.x.get(), MPFR_RNDN);
        mpfr_add(factor.y.get(), factor.y.get(), d.y.get(), MPFR_RNDN);
        multiplyAdd(d, factor, isJulia(p) ? zero() : dc);
    }
}

double distance(const Exact& a, const Exact& b) {
    Exact difference;
    mpfr_sub(difference.x.get(), a.x.get(), b.x.get(), MPFR_RNDN);
    mpfr_sub(difference.y.get(), a.y.get(), b.y.get(), MPFR_RNDN);
    return magnitude(difference);
}

// δ of this size and δc of the picture, stepped exactly, end within the node's bound of
// A δ + B δc + C δ², and the points it skips stay inside the escape bound; a δ nearby ends no
// farther from it than the node's Lipschitz bound allows.
template <typename Bound>
int checkNode(const Picture& p, const BlaNodeIn<Bound>& node, std::size_t m, std::int64_t steps,
              double size, double angle, const char* arithmetic) {
    Exact d, nearby, dc;
    set(d, exactly(size * std::cos(angle)), exactly(size * std::sin(angle)));
    set(nearby, exactly(size * 0.99 * std::cos(angle + 0.01)),
        exactly(size * 0.99 * std::sin(angle + 0.01)));
    const double offsetBound = p.offsetBound.get_d();
    set(dc, exactly(offsetBound * 0.49 * std::cos(3 * angle)),
        exactly(offsetBound * 0.49 * std::sin(3 * angle)));
    // A δ + B δc + C δ², as (C δ + A) δ + B δc.
    Exact quadratic, approximation;
    set(quadratic, exactly(node.cx), exactly(node.cy));
    set(approximation, exactly(node.ax), exactly(node.ay));
    multiplyAdd(quadratic, d, approximation);
    multiplyAdd(quadratic, d, zero());
    Exact bc;
    set(bc, exactly(node.bx), exactly(node.by));
    multiplyAdd(bc, dc, quadratic);

    const double apart = distance(d, nearby);
    stepExactly(p, m, steps, d, dc, arithmetic);
    stepExactly(p, m, steps, nearby, dc, arithmetic);
    const double bound = upper(node.gamma) + upper(node.alpha) * size +
                         upper(node.beta) * size * size + upper(node.kappa) * size * size * size;
    EXPECT_LE(distance(d, bc), bound)
        << arithmetic << " m " << m << " steps " << steps << " |δ| " << size;
    EXPECT_LE(distance(d, nearby),
              (upper(node.lipschitz) + upper(node.lipschitzSlope) * size) * apart)
        << arithmetic << " m " << m << " steps " << steps << " |δ| " << size;
    return 1;
}

// Every node the table finds, from steps m and differences of size s.
template <typename Bound>
int checkNodes(const Picture& p, const BlaTableIn<Bound>& table, SkipTolerance tolerance,
               const char* arithmetic) {
    int checked = 0;
    for (const std::size_t m : {1,  3,   5,   7,   9,   13,  17,  25,   33,   49,  65,
                                97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049}) {
        if (m + 1 >= p.reference.size())
            break;
        for (const double s : {1e-90, 1e-70, 1e-55, 1e-45, 1e-30, 1e-20, 1e-12}) {
            std::int64_t steps = 0;
            const BlaNodeIn<Bound>* node = table.find(m, Bound(s), 1 << 30, tolerance, steps);
            if (!node)
                continue;
            // At the size asked for, and at the edge of the node's radius, where the quadratic
            // rest is largest.
            for (const double size : {s, upper(node->radius) * (1 - 0x1p-20)}) {
                const double angle = 0.7 * static_cast<double>(m % 9) + std::log(size);
                checked += checkNode(p, *node, m, steps, size, angle, arithmetic);
            }
        }
    }
    return checked;
}

// |δ - (A δ + B δc + C δ²)| after the node's steps over its rest bound, for |δ| at the node's
// radius, δ at this angle and δc on the edge |x| + |y| = offsetBound at dcAngle. All in MPFR:
// a FloatExp node's numbers lie far below the doubles.
template <typename Bound>
double restAtRadius(const Picture& p, const BlaNodeIn<Bound>& node, std::size_t m,
                    std::int64_t steps, double angle, double dcAngle) {
    BigFloat s(kExact), edge(kExact);
    mpfr_set_q(s.get(), exactly(node.radius).get_mpq_t(), MPFR_RNDD);
    mpfr_mul_d(s.get(), s.get(), 1 - 0x1p-50, MPFR_RNDD); // within the radius despite cos, sin
    mpfr_set_q(edge.get(), p.offsetBound.get_mpq_t(), MPFR_RNDD);
    mpfr_div_d(edge.get(), edge.get(),
               (std::fabs(std::cos(dcAngle)) + std::fabs(std::sin(dcAngle))) * (1 + 0x1p-50),
               MPFR_RNDD);
    Exact d, dc;
    mpfr_mul_d(d.x.get(), s.get(), std::cos(angle), MPFR_RNDN);
    mpfr_mul_d(d.y.get(), s.get(), std::sin(angle), MPFR_RNDN);
    mpfr_mul_d(dc.x.get(), edge.get(), std::cos(dcAngle), MPFR_RNDN);
    mpfr_mul_d(dc.y.get(), edge.get(), std::sin(dcAngle), MPFR_RNDN);
    Exact approximation, a, bc;
    set(approximation, exactly(node.cx), exactly(node.cy));
    set(a, exactly(node.ax), exactly(node.ay));
    multiplyAdd(approximation, d, a);
    multiplyAdd(approximation, d, zero());
    set(bc, exactly(node.bx), exactly(node.by));
    multiplyAdd(bc, isJulia(p) ? zero() : dc, approximation);
    stepExactly(p, m, steps, d, dc, "at the radius");
    // gamma + s (alpha + s (beta + s kappa)), upward
    BigFloat bound(kExact), term(kExact), error(kExact);
    mpfr_set_q(bound.get(), exactly(node.kappa).get_mpq_t(), MPFR_RNDU);
    for (const Bound next : {node.beta, node.alpha, node.gamma}) {
        mpfr_mul(bound.get(), bound.get(), s.get(), MPFR_RNDU);
        mpfr_set_q(term.get(), exactly(next).get_mpq_t(), MPFR_RNDU);
        mpfr_add(bound.get(), bound.get(), term.get(), MPFR_RNDU);
    }
    mpfr_sub(d.x.get(), d.x.get(), bc.x.get(), MPFR_RNDN);
    mpfr_sub(d.y.get(), d.y.get(), bc.y.get(), MPFR_RNDN);
    mpfr_hypot(error.get(), d.x.get(), d.y.get(), MPFR_RNDU);
    mpfr_div(error.get(), error.get(), bound.get(), MPFR_RNDU);
    return mpfr_get_d(error.get(), MPFR_RNDU);
}

// The largest rest, relative to its bound, of the short nodes from the first steps, at their
// radius and the worst directions of δ and δc a search finds. There the merge's s^4 <= r s^3
// is tight and every term of the rest lines up, so the bound is nearly reached: a term missed
// in the merge shows as a ratio past 1.
template <typename Bound>
double worstRestAtRadius(const Picture& p, const BlaTableIn<Bound>& table, Bound small,
                         const char* arithmetic) {
    constexpr double kTurn = 6.283185307179586;
    double worst = 0;
    for (std::size_t m = 1; m < 24 && m + 4 < p.reference.size(); m += 2) {
        std::int64_t steps = 0;
        const BlaNodeIn<Bound>* node = table.find(m, small, 4, {1e30, 1e30}, steps);
        if (!node)
            continue;
        double best = 0, angle = 0, dcAngle = 0;
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 4; ++j) {
                const double ratio =
                    restAtRadius(p, *node, m, steps, i * kTurn / 16, j * kTurn / 4 + 0.3);
                if (ratio > best) {
                    best = ratio;
                    angle = i * kTurn / 16;
                    dcAngle = j * kTurn / 4 + 0.3;
                }
            }
        for (double h = 0.2; h > 1e-6; h *= 0.5)
            for (const auto& [da, dd] : {std::pair{h, 0.0}, {-h, 0.0}, {0.0, h}, {0.0, -h}}) {
                const double ratio = restAtRadius(p, *node, m, steps, angle + da, dcAngle + dd);
                if (ratio > best) {
                    best = ratio;
                    angle += da;
                    dcAngle += dd;
                }
            }
        EXPECT_LE(best, 1) << arithmetic << " m " << m << " steps " << steps;
        worst = std::max(worst, best);
    }
    return worst;
}

// Near the Misiurewicz point i, whose orbit stays: as the deep pictures' test takes it.
Picture misiurewicz(int type, int depth) {
    const PictureSize size{64, 36};
    const Decimal offset = Decimal::parse("1e-" + std::to_string(depth + 1));
    DeepInputs in;
    in.type = type;
    in.maxIter = 40;
    in.jx = Decimal::parse("0");
    in.jy = Decimal::parse("1");
    return picture(locationView({offset * 3, Decimal(1) + offset * 2,
                                 Decimal::parse("2e" + std::to_string(depth)), std::nullopt},
                                size),
                   in, size);
}

TEST(BlaTables, ShortNodesKeepTheirBoundAtTheirRadiusInTheWorstDirections) {
    // Mandelbrot in doubles and double-double, Julia (no δc), and FloatExp far below the
    // doubles. A search that stops short of the bound would test nothing.
    {
        const Picture p = picture();
        const BlaTableIn<double> near(p.reference, p.in, p.offsetBound.get_d());
        const BlaTableIn<DoubleDouble> precise(p.reference, p.in,
                                               DoubleDouble(p.offsetBound.get_d()));
        EXPECT_GT(worstRestAtRadius(p, near, 1e-60, "doubles"), 0.99);
        EXPECT_GT(worstRestAtRadius(p, precise, DoubleDouble(1e-60), "double-double"), 0.99);
    }
    {
        // A shallow view, whose |δc| is as large as the radius: the terms of δc count there.
        const Picture p = misiurewicz(kMandelbrot, 6);
        const BlaTableIn<double> near(p.reference, p.in, p.offsetBound.get_d());
        EXPECT_GT(worstRestAtRadius(p, near, 1e-20, "shallow"), 0.99);
    }
    {
        const Picture p = misiurewicz(kJulia, 20);
        const BlaTableIn<double> near(p.reference, p.in, 0.0);
        EXPECT_GT(worstRestAtRadius(p, near, 1e-60, "Julia"), 0.99);
    }
    {
        const Picture p = misiurewicz(kMandelbrot, 1000);
        BigFloat bound(64, p.offsetBound);
        long exponent = 0;
        const double mantissa = mpfr_get_d_2exp(&exponent, bound.get(), MPFR_RNDU);
        const BlaTableIn<FloatExp> tiny(p.reference, p.in,
                                        FloatExp::normalized(mantissa, exponent));
        EXPECT_GT(worstRestAtRadius(p, tiny, FloatExp::normalized(0.5, -3000), "FloatExp"), 0.99);
    }
}

// Each term of a node against the terms the comment of BlaTableIn derives from its halves,
// evaluated exactly: a node may exceed them by its margins for its own roundings, no more, and
// never fall short, so that a term dropped or left unrounded shows where the nodes' rest at
// their radius would hide it.
class NodeTerms {
  public:
    explicit NodeTerms(mpfr_rnd_t rounding) : rounding_(rounding) {}

    BigFloat of(double value) const {
        BigFloat r(kExact);
        mpfr_set_d(r.get(), value, rounding_);
        return r;
    }
    BigFloat add(const BigFloat& a, const BigFloat& b) const {
        BigFloat r(kExact);
        mpfr_add(r.get(), a.get(), b.get(), rounding_);
        return r;
    }
    BigFloat mul(const BigFloat& a, const BigFloat& b) const {
        BigFloat r(kExact);
        mpfr_mul(r.get(), a.get(), b.get(), rounding_);
        return r;
    }
    BigFloat add(const BigFloat& a, double b) const { return add(a, of(b)); }
    BigFloat mul(const BigFloat& a, double b) const { return mul(a, of(b)); }
    BigFloat mul(double a, const BigFloat& b) const { return mul(of(a), b); }
    BigFloat mul(double a, double b) const { return mul(of(a), of(b)); }
    BigFloat modulus(double x, double y) const {
        BigFloat r(kExact);
        mpfr_hypot(r.get(), of(x).get(), of(y).get(), rounding_);
        if (rounding_ == MPFR_RNDU) // the table's own modulus: rounded up, with a floor
            return add(mul(r, kValueUp), kSquareFloor);
        return r;
    }
    BigFloat sum(double x, double y) const { return add(of(std::fabs(x)), of(std::fabs(y))); }

  private:
    mpfr_rnd_t rounding_;
};

// A single step as the table makes it: A = 2 Z̃, B = 1 (Julia 0), C = 1, α = 2 w, L = |A| + 2 w.
BlaNodeIn<double> singleStep(const Picture& p, std::size_t m) {
    constexpr double kUp = 1 + 0x1p-40, kDown = 1 - 0x1p-40;
    const NearPoint& z = p.reference.near(m);
    BlaNodeIn<double> node;
    node.ax = 2 * z.x;
    node.ay = 2 * z.y;
    node.bx = isJulia(p) ? 0 : 1;
    node.cx = 1;
    const double a = std::sqrt(node.ax * node.ax + node.ay * node.ay) * kValueUp + kSquareFloor;
    node.radius = 0x1p-10 * a * kDown;
    node.alpha = 2 * z.error * kUp;
    node.lipschitz = (a + 2 * z.error) * kUp;
    node.lipschitzSlope = 2;
    return node;
}

struct Terms {
    BigFloat gamma{kExact}, alpha{kExact}, beta{kExact}, kappa{kExact};
    BigFloat lipschitz{kExact}, lipschitzSlope{kExact};
};

void set(BigFloat& target, const BigFloat& value) {
    mpfr_set(target.get(), value.get(), MPFR_RNDN);
}

// The merge of first then second, for the node's own radius.
Terms mergedTerms(const BlaNodeIn<double>& first, const BlaNodeIn<double>& second, double radius,
                  double offsetBound, mpfr_rnd_t rounding) {
    const NodeTerms t(rounding);
    const BigFloat a1 = t.modulus(first.ax, first.ay), b1 = t.modulus(first.bx, first.by),
                   e1 = t.modulus(first.cx, first.cy), c2 = t.modulus(second.cx, second.cy);
    const BigFloat q = t.mul(b1, offsetBound);
    const double r1 = first.radius;
    BigFloat slope = t.add(t.add(a1, t.mul(e1, r1)), first.alpha);
    set(slope, t.add(t.add(slope, t.mul(first.beta, r1)), t.mul(t.mul(first.kappa, r1), r1)));
    const BigFloat start = t.add(q, first.gamma);
    const BigFloat reach = t.add(start, t.mul(slope, radius));
    const BigFloat l2 = t.add(t.of(second.lipschitz), t.mul(second.lipschitzSlope, reach));
    const BigFloat a = t.add(a1, t.mul(e1, radius));
    const BigFloat sa1 = t.sum(first.ax, first.ay), sa2 = t.sum(second.ax, second.ay),
                   sb1 = t.sum(first.bx, first.by), sb2 = t.sum(second.bx, second.by),
                   sc1 = t.sum(first.cx, first.cy), sc2 = t.sum(second.cx, second.cy);
    const double u = 0x1p-1070, rho = 0x1p-51;
    const BigFloat aRounding = t.add(t.mul(rho, t.mul(sa2, sa1)), u);
    const BigFloat bRounding = t.add(t.mul(rho, t.add(t.mul(sa2, sb1), sb2)), u);
    const BigFloat cRounding =
        t.add(t.mul(2 * rho, t.add(t.mul(sa2, sc1), t.mul(sc2, t.mul(sa1, sa1)))), u);
    const BigFloat qq = t.mul(q, q);
    Terms n;
    set(n.gamma, t.add(t.add(t.mul(l2, t.of(first.gamma)), second.gamma), t.mul(second.alpha, q)));
    set(n.gamma, t.add(t.add(n.gamma, t.mul(second.beta, qq)), t.mul(second.kappa, t.mul(qq, q))));
    set(n.gamma, t.add(t.add(t.add(n.gamma, t.mul(c2, qq)), t.mul(bRounding, offsetBound)), u));
    set(n.alpha, t.add(t.mul(l2, t.of(first.alpha)), t.mul(second.alpha, a)));
    set(n.alpha, t.add(n.alpha, t.mul(t.mul(2 * second.beta, q), a)));
    set(n.alpha, t.add(n.alpha, t.mul(t.mul(3 * second.kappa, qq), a)));
    set(n.alpha, t.add(t.add(t.add(n.alpha, t.mul(t.mul(t.mul(2.0, c2), a1), q)), aRounding), u));
    const BigFloat aa = t.mul(a, a);
    set(n.beta, t.add(t.mul(l2, t.of(first.beta)), t.mul(second.beta, aa)));
    set(n.beta, t.add(n.beta, t.mul(t.mul(3 * second.kappa, q), aa)));
    set(n.beta, t.add(t.add(t.add(n.beta, t.mul(t.mul(t.mul(2.0, c2), q), e1)), cRounding), u));
    const BigFloat square = t.add(t.mul(t.mul(2.0, a1), e1), t.mul(t.mul(e1, e1), radius));
    set(n.kappa, t.add(t.mul(l2, t.of(first.kappa)), t.mul(second.kappa, t.mul(aa, a))));
    set(n.kappa, t.add(t.add(n.kappa, t.mul(c2, square)), u));
    const BigFloat outer = t.add(t.of(second.lipschitz), t.mul(second.lipschitzSlope, start));
    set(n.lipschitz, t.mul(outer, first.lipschitz));
    const BigFloat inner = t.add(t.of(first.lipschitz), t.mul(first.lipschitzSlope, radius));
    set(n.lipschitzSlope, t.add(t.mul(outer, first.lipschitzSlope),
                                t.mul(t.mul(second.lipschitzSlope, slope), inner)));
    return n;
}

// The doubles' subnormals round absolutely: a few of their steps of 2^-1074 either way.
void expectTerm(double value, const BigFloat& low, const BigFloat& high, const char* term,
                std::size_t m, std::int64_t length) {
    BigFloat least(kExact), most(kExact);
    mpfr_sub_d(least.get(), low.get(), 0x1p-1072, MPFR_RNDD);
    mpfr_mul_d(most.get(), high.get(), 1 + 0x1p-30, MPFR_RNDU);
    mpfr_add_d(most.get(), most.get(), 0x1p-1060, MPFR_RNDU);
    EXPECT_LE(mpfr_cmp_d(least.get(), value), 0)
        << term << " under its terms at m " << m << ", " << length << " steps: " << value
        << " under " << mpfr_get_d(low.get(), MPFR_RNDD);
    EXPECT_GE(mpfr_cmp_d(most.get(), value), 0)
        << term << " loose over its terms at m " << m << ", " << length << " steps: " << value
        << " over " << mpfr_get_d(high.get(), MPFR_RNDU);
}

// The node of exactly this length from step m, if it applies at all.
const BlaNodeIn<double>* nodeOf(const BlaTableIn<double>& table, std::size_t m,
                                std::int64_t length) {
    std::int64_t steps = 0;
    // |δ| far inside every radius, and a tolerance no rest reaches
    const BlaNodeIn<double>* node = table.find(m, 1e-250, length, {1e300, 1e300}, steps);
    return node && steps == length ? node : nullptr;
}

int checkMerges(const Picture& p, const BlaTableIn<double>& table) {
    int checked = 0;
    const double offsetBound = table.offsetBound();
    for (std::size_t length = 2; length <= 512; length *= 2)
        for (std::size_t m = 1; m + length < p.reference.size() && m < 40 * length; m += length) {
            const auto steps = static_cast<std::int64_t>(length);
            const BlaNodeIn<double>* node = nodeOf(table, m, steps);
            if (!node)
                continue;
            const std::size_t half = length / 2;
            BlaNodeIn<double> first, second;
            if (length == 2) {
                first = singleStep(p, m);
                second = singleStep(p, m + 1);
                // A single step: its rest 2 w δ and Lipschitz bound |2 Z̃| + 2 w.
                const NodeTerms exact(MPFR_RNDD);
                const BigFloat w2 = exact.mul(2.0, p.reference.near(m).error);
                EXPECT_GE(first.alpha, mpfr_get_d(w2.get(), MPFR_RNDU));
                EXPECT_GE(
                    first.lipschitz,
                    mpfr_get_d(exact.add(exact.modulus(first.ax, first.ay), w2).get(), MPFR_RNDU));
            } else {
                const BlaNodeIn<double>* a = nodeOf(table, m, steps / 2);
                const BlaNodeIn<double>* b = nodeOf(table, m + half, steps / 2);
                if (!a || !b)
                    continue;
                first = *a;
                second = *b;
            }
            const Terms low = mergedTerms(first, second, node->radius, offsetBound, MPFR_RNDD);
            const Terms high = mergedTerms(first, second, node->radius, offsetBound, MPFR_RNDU);
            expectTerm(node->gamma, low.gamma, high.gamma, "gamma", m, steps);
            expectTerm(node->alpha, low.alpha, high.alpha, "alpha", m, steps);
            expectTerm(node->beta, low.beta, high.beta, "beta", m, steps);
            expectTerm(node->kappa, low.kappa, high.kappa, "kappa", m, steps);
            expectTerm(node->lipschitz, low.lipschitz, high.lipschitz, "lipschitz", m, steps);
            expectTerm(node->lipschitzSlope, low.lipschitzSlope, high.lipschitzSlope,
                       "lipschitzSlope", m, steps);
            ++checked;
        }
    return checked;
}

// At the period-3 nucleus, whose orbit returns to 0 ever closer: there the reference's error is
// as large as Z itself, and every term that carries it counts.
Picture nucleus() {
    const PictureSize size{64, 36};
    DeepInputs in;
    in.maxIter = 300;
    return picture(locationView({Decimal::parse(testsupport::periodThreeNucleus()),
                                 Decimal::parse("0"), Decimal::parse("1e40"), std::nullopt},
                                size),
                   in, size);
}

TEST(BlaTables, EveryTermOfANodeIsTheMergeOfItsHalves) {
    // Deep, where the rest is all rounding, and shallow, where |δc| reaches the radius.
    for (const Picture& p :
         {picture(), misiurewicz(kMandelbrot, 6), misiurewicz(kJulia, 20), nucleus()}) {
        const BlaTableIn<double> near(p.reference, p.in, p.offsetBound.get_d());
        EXPECT_GE(checkMerges(p, near), 10);
    }
}

TEST(BlaTables, EveryNodeFoundKeepsItsBoundAndItsPointsInside) {
    const Picture p = picture();
    const BlaTableIn<double> near(p.reference, p.in, p.offsetBound.get_d());
    const BlaTableIn<DoubleDouble> precise(p.reference, p.in, DoubleDouble(p.offsetBound.get_d()));
    EXPECT_GE(checkNodes(p, near, kNearTolerance, "doubles"), 20);
    for (const SkipTolerance tolerance : kPreciseTolerances)
        EXPECT_GE(checkNodes(p, precise, tolerance, "double-double"), 20);
}

// |z| - |Z| at step m + k, for z = Z + δ on the exact orbit, over R - |Z|: how much of the
// escape room there δ takes (Mandelbrot).
double roomTaken(const Picture& p, std::size_t at, const Exact& d) {
    BigFloat big(kExact), small(kExact), room(kExact);
    Exact z;
    mpfr_add(z.x.get(), p.orbit[at].x.get(), d.x.get(), MPFR_RNDN);
    mpfr_add(z.y.get(), p.orbit[at].y.get(), d.y.get(), MPFR_RNDN);
    mpfr_hypot(big.get(), z.x.get(), z.y.get(), MPFR_RNDN);
    mpfr_hypot(small.get(), p.orbit[at].x.get(), p.orbit[at].y.get(), MPFR_RNDN);
    mpfr_sub(big.get(), big.get(), small.get(), MPFR_RNDN);
    mpfr_d_sub(room.get(), p.escape, small.get(), MPFR_RNDN);
    mpfr_div(big.get(), big.get(), room.get(), MPFR_RNDN);
    return mpfr_get_d(big.get(), MPFR_RNDN);
}

// δ at the node's radius, turned so that the first half carries it straight out at the node's
// middle point, stepped exactly through the node (its points must stay inside the escape bound);
// returns the share of the middle point's escape room it takes.
template <typename Bound>
double outwardAtRadius(const Picture& p, const BlaNodeIn<Bound>& node, std::size_t m,
                       std::int64_t steps, const char* arithmetic) {
    const std::size_t middle = m + static_cast<std::size_t>(steps / 2);
    BigFloat s(kExact);
    mpfr_set_q(s.get(), exactly(node.radius).get_mpq_t(), MPFR_RNDD);
    mpfr_mul_d(s.get(), s.get(), 1 - 0x1p-20, MPFR_RNDD);
    // The first half's turn, from a δ far inside the radius along the real axis.
    Exact d;
    mpfr_mul_2si(d.x.get(), s.get(), -200, MPFR_RNDN);
    mpfr_set_ui(d.y.get(), 0, MPFR_RNDN);
    stepExactly(p, m, steps / 2, d, zero(), arithmetic);
    BigFloat angle(kExact);
    mpfr_atan2(angle.get(), d.y.get(), d.x.get(), MPFR_RNDN);
    const double turn = mpfr_get_d(angle.get(), MPFR_RNDN);
    mpfr_atan2(angle.get(), p.orbit[middle].y.get(), p.orbit[middle].x.get(), MPFR_RNDN);
    const double out = mpfr_get_d(angle.get(), MPFR_RNDN);
    mpfr_mul_d(d.x.get(), s.get(), std::cos(out - turn), MPFR_RNDN);
    mpfr_mul_d(d.y.get(), s.get(), std::sin(out - turn), MPFR_RNDN);
    stepExactly(p, m, steps / 2, d, zero(), arithmetic);
    const double taken = roomTaken(p, middle, d);
    stepExactly(p, middle, steps - steps / 2, d, zero(), arithmetic);
    return taken;
}

// Every node whose middle point lies near the escape bound, tried at its radius straight out.
template <typename Bound>
double worstRoomTaken(const Picture& p, const BlaTableIn<Bound>& table, Bound small,
                      const char* arithmetic, int& checked) {
    double worst = 0;
    for (std::int64_t length = 2; length <= 1024; length *= 2)
        for (std::size_t m = 1; m + static_cast<std::size_t>(length) < p.reference.size();
             m += static_cast<std::size_t>(length)) {
            const std::size_t middle = m + static_cast<std::size_t>(length / 2);
            if (magnitude(p.orbit[middle]) < p.escape - 0x1p-6)
                continue;
            std::int64_t steps = 0;
            const BlaNodeIn<Bound>* node = table.find(m, small, length, {1e300, 1e300}, steps);
            if (!node || steps != length)
                continue;
            worst = std::max(worst, outwardAtRadius(p, *node, m, steps, arithmetic));
            ++checked;
        }
    return worst;
}

// Pictures whose orbits pass near |Z| = 2: the needle, where Z_n nears 2 within 10^-20, and
// rust-fractal's flake, where it stays near 2 for a quarter of its steps.
Picture nearTheBound(int which) {
    const PictureSize size{64, 36};
    DeepInputs in;
    if (which == 0) {
        in.maxIter = 200;
        return picture(locationView({Decimal::parse("-1.99999999999999999999"), Decimal::parse("0"),
                                     Decimal::parse("1e18"), std::nullopt},
                                    size),
                       in, size);
    }
    const testsupport::PublicLocation& at = testsupport::publicLocation("flake");
    in.maxIter = 1500;
    return picture(locationView({Decimal::parse(at.re), Decimal::parse(at.im),
                                 Decimal::parse(at.zoom), std::nullopt},
                                size),
                   in, size);
}

// At their radius the nodes take nearly all the room their middle points have, and no more: a
// room measured too wide lets these points out.
TEST(BlaTables, NodesNearTheEscapeBoundTakeItsRoomAndStayInside) {
    for (const int which : {0, 1}) {
        const Picture p = nearTheBound(which);
        const BlaTableIn<double> near(p.reference, p.in, p.offsetBound.get_d());
        const BlaTableIn<DoubleDouble> precise(p.reference, p.in,
                                               DoubleDouble(p.offsetBound.get_d()));
        int checked = 0;
        EXPECT_GT(worstRoomTaken(p, near, 1e-300, "doubles", checked), 0.99);
        EXPECT_GT(worstRoomTaken(p, precise, DoubleDouble(1e-300), "double-double", checked), 0.99);
        if (which == 1) {
            // 10^-157: the flake's pixels start in FloatExp
            BigFloat bound(64, p.offsetBound);
            long exponent = 0;
            const double mantissa = mpfr_get_d_2exp(&exponent, bound.get(), MPFR_RNDU);
            const BlaTableIn<FloatExp> tiny(p.reference, p.in,
                                            FloatExp::normalized(mantissa, exponent));
            EXPECT_GT(
                worstRoomTaken(p, tiny, FloatExp::normalized(0.5, -1000), "FloatExp", checked),
                0.99);
        }
        EXPECT_GE(checked, 30);
    }
}

// Every node that applies at some |δ|, found by its start and length alike in both tables.
template <typename Bound>
void expectSameNodes(const BlaTableIn<Bound>& a, const BlaTableIn<Bound>& b, std::size_t points) {
    int found = 0;
    for (std::int64_t length = 2; length < static_cast<std::int64_t>(points); length *= 2)
        for (std::size_t m = 1; m + static_cast<std::size_t>(length) < points;
             m += static_cast<std::size_t>(length)) {
            std::int64_t stepsA = 0, stepsB = 0;
            // |δ| far inside every radius and a tolerance no rest reaches: the longest node
            // that applies at all.
            const Bound s(1e-250);
            const BlaNodeIn<Bound>* nodeA = a.find(m, s, length, {1e300, 1e300}, stepsA);
            const BlaNodeIn<Bound>* nodeB = b.find(m, s, length, {1e300, 1e300}, stepsB);
            ASSERT_EQ(nodeA == nullptr, nodeB == nullptr) << m << " " << length;
            if (!nodeA)
                continue;
            ASSERT_EQ(stepsA, stepsB);
            ASSERT_EQ(std::memcmp(nodeA, nodeB, sizeof(BlaNodeIn<Bound>)), 0) << m << " " << length;
            ++found;
        }
    EXPECT_GT(found, 100);
}

// Thousands of nodes a level, in slabs the workers take in any order.
TEST(BlaTables, TheNodesAreTheSameOnAnyNumberOfThreads) {
    const PictureSize size{64, 36};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    DeepInputs in;
    in.maxIter = 20000;
    const DeepView view = locationView(
        {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), std::nullopt},
        size);
    const ReferenceOrbit orbit(view, in, pixelPrecision(view, size, 128));
    const double bound = 1e-49;
    const BlaTableIn<double> near(orbit, in, bound);
    const BlaTableIn<FloatExp> tiny(orbit, in, FloatExp(bound));
    for (int helpers : {1, 4}) {
        HelperThreads threads(helpers);
        expectSameNodes(BlaTableIn<double>(orbit, in, bound, {}, &threads), near, orbit.size());
        expectSameNodes(BlaTableIn<FloatExp>(orbit, in, FloatExp(bound), {}, &threads), tiny,
                        orbit.size());
    }
}

// Made while the orbit is computed, over the points it has settled each time it says so, then
// finished: the nodes of a table made after it, for an orbit that escapes, one that settles on
// a cycle (whose last point gives way to the cycle's) and a Julia orbit.
TEST(BlaTables, TheNodesMadeBesideTheOrbitAreThoseMadeAfterIt) {
    struct Orbit {
        const char* name;
        DeepView view;
        DeepInputs in;
    };
    const PictureSize size{64, 36};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    DeepInputs deep;
    deep.maxIter = 20000;
    DeepInputs bulb;
    bulb.maxIter = 100000; // whose points are reserved whole, as the pass's are
    DeepInputs rabbit = bulb;
    rabbit.type = kJulia;
    rabbit.jx = Decimal::parse("-0.123");
    rabbit.jy = Decimal::parse("0.745");
    const std::vector<Orbit> orbits{
        {"1e50",
         locationView(
             {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), std::nullopt},
             size),
         deep},
        {"Period3Bulb", *parseDeepView("-0.12255,-0.12250,0.74485,0.74490"), bulb},
        {"JuliaRabbit", *parseDeepView("0.01,0.02,-0.02,-0.01"), rabbit},
    };
    for (const Orbit& o : orbits) {
        const double bound = o.in.type == kMandelbrot ? 1e-49 : 0;
        BlaTableIn<double> near(o.in, bound);
        BlaTableIn<FloatExp> tiny(o.in, FloatExp(bound));
        std::size_t told = 0;
        const ReferenceOrbit orbit(o.view, o.in, pixelPrecision(o.view, size, 128), {},
                                   ReferenceOrbit::kNoPointLimit,
                                   [&](const ReferenceOrbit& settled, std::size_t points) {
                                       ASSERT_GT(points, told) << o.name;
                                       ASSERT_LT(points, settled.size()) << o.name;
                                       near.extend(settled, points);
                                       tiny.extend(settled, points);
                                       told = points;
                                   });
        EXPECT_GE(told, 255u) << o.name;
        HelperThreads threads(2);
        near.finish(orbit, {}, &threads);
        tiny.finish(orbit);
        SCOPED_TRACE(o.name);
        expectSameNodes(near, BlaTableIn<double>(orbit, o.in, bound), orbit.size());
        expectSameNodes(tiny, BlaTableIn<FloatExp>(orbit, o.in, FloatExp(bound)), orbit.size());
    }
}

} // namespace
