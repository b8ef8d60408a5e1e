#include "deep/big_float.h"
#include "deep/bla_table.h"
#include "deep/deep_view.h"
#include "deep/location.h"
#include "deep/reference_orbit.h"
#include "tests/support/public_locations.h"

#include <gtest/gtest.h>

#include <cmath>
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
    double offsetBound;       // |x| + |y| of every pixel's offset from the start
};

// The public 1e50 location, whose orbit is far from any double: the low halves of the
// double-double reference matter there.
Picture picture() {
    const PictureSize size{64, 36};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    const DeepView view = locationView(
        {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), std::nullopt},
        size);
    DeepInputs in;
    in.maxIter = 3000;
    Picture p{view, in, ReferenceOrbit(view, in, pixelPrecision(view, size, 128)), {}, 0};
    Exact c, z;
    set(c, p.reference.startX(), p.reference.startY());
    set(z, 0, 0);
    p.orbit.resize(p.reference.size());
    for (std::size_t n = 0; n < p.reference.size(); ++n) {
        mpfr_set(p.orbit[n].x.get(), z.x.get(), MPFR_RNDN);
        mpfr_set(p.orbit[n].y.get(), z.y.get(), MPFR_RNDN);
        Exact square;
        mpfr_set(square.x.get(), z.x.get(), MPFR_RNDN);
        mpfr_set(square.y.get(), z.y.get(), MPFR_RNDN);
        multiplyAdd(z, square, c);
    }
    const mpq_class extent = (view.xmax.rational() - view.xmin.rational()) +
                             (view.ymax.rational() - view.ymin.rational());
    p.offsetBound = extent.get_d() * 1.01;
    return p;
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
            EXPECT_LE(magnitude(z), 2) << arithmetic << " m " << m << " step " << k;
        }
        // δ' = (2 Z + δ) δ + δc
        Exact factor;
        mpfr_mul_2ui(factor.x.get(), zk.x.get(), 1, MPFR_RNDN);
        mpfr_mul_2ui(factor.y.get(), zk.y.get(), 1, MPFR_RNDN);
        mpfr_add(factor.x.get(), factor.x.get(), d.x.get(), MPFR_RNDN);
        mpfr_add(factor.y.get(), factor.y.get(), d.y.get(), MPFR_RNDN);
        multiplyAdd(d, factor, dc);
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
    set(dc, exactly(p.offsetBound * 0.49 * std::cos(3 * angle)),
        exactly(p.offsetBound * 0.49 * std::sin(3 * angle)));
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

TEST(BlaTables, EveryNodeFoundKeepsItsBoundAndItsPointsInside) {
    const Picture p = picture();
    const BlaTableIn<double> near(p.reference, p.in, p.offsetBound);
    const BlaTableIn<DoubleDouble> precise(p.reference, p.in, DoubleDouble(p.offsetBound));
    EXPECT_GE(checkNodes(p, near, kNearTolerance, "doubles"), 20);
    for (const SkipTolerance tolerance : kPreciseTolerances)
        EXPECT_GE(checkNodes(p, precise, tolerance, "double-double"), 20);
}

} // namespace
