#include "deep/bla_table.h"

#include "deep/big_float.h"

#include <bit>
#include <cmath>

namespace fractal {

namespace {

// A single step's radius, relative to |2 Z|: the quadratic term then stays 2^-24 of the linear
// one, and the Lipschitz bound 2|Z| + 2r only that much above |2Z|.
constexpr double kRadiusFraction = 0x1p-24;
// Bounds computed in doubles, rounded up (and radii down) by a margin for their own roundings.
constexpr double kUp = 1 + 0x1p-40;
// What a skip may add to a pixel's bound, relative to the size of its result.
constexpr double kSkipError = 0x1p-44;
constexpr double kDown = 1 - 0x1p-40;

double magnitudeUp(double x, double y) {
    return std::sqrt(x * x + y * y) * (1 + 0x1p-50) + 0x1p-1000;
}

bool allFinite(const BlaNode& n) {
    return std::isfinite(n.ax) && std::isfinite(n.ay) && std::isfinite(n.bx) &&
           std::isfinite(n.by) && std::isfinite(n.alpha) && std::isfinite(n.beta) &&
           std::isfinite(n.gamma) && std::isfinite(n.lipschitz) && std::isfinite(n.radius);
}

} // namespace

BlaTable::BlaTable(const ReferenceOrbit& reference, const DeepInputs& in, double offsetBound)
    : offsetBound_(offsetBound), julia_(in.type != kMandelbrot) {
    if (julia_) {
        originX_ = BigFloat(53, in.jx.rational()).rational().get_d();
        originY_ = BigFloat(53, in.jy.rational()).rational().get_d();
        originError_ = 0x1p-52 * (std::fabs(originX_) + std::fabs(originY_)) + 0x1p-1000;
        BigFloat x(200, in.jx.rational()), y(200, in.jy.rational()), root(200);
        mpfr_hypot(root.get(), x.get(), y.get(), MPFR_RNDD);
        mpfr_add_ui(root.get(), root.get(), 4, MPFR_RNDD);
        mpfr_sqrt(root.get(), root.get(), MPFR_RNDD);
        escapeRadius_ = mpfr_get_d(root.get(), MPFR_RNDD) * kDown;
    }
    addSingleSteps(reference, in);
    while (levels_.back().size() >= 2)
        addLevel(reference);
}

void BlaTable::addSingleSteps(const ReferenceOrbit& reference, const DeepInputs& in) {
    // One step: δ' = 2 Z δ + δ² + δc, so A = 2 Z̃, B = 1 (Julia 0), and with w = |Z - Z̃|
    // the rest is 2 (Z - Z̃) δ + δ²: alpha = 2w, beta = 1.
    std::vector<BlaNode> steps(reference.size() - 1);
    for (std::size_t m = 0; m + 1 < reference.size(); ++m) {
        const NearPoint& z = reference.near(m);
        BlaNode& node = steps[m];
        node.ax = 2 * z.x;
        node.ay = 2 * z.y;
        node.bx = in.type == kMandelbrot ? 1 : 0;
        const double a = magnitudeUp(node.ax, node.ay);
        node.radius = kRadiusFraction * a * kDown;
        node.alpha = 2 * z.error * kUp;
        node.beta = 1;
        node.lipschitz = (a + 2 * z.error + 2 * node.radius) * kUp;
        node.linear = a;
        if (!allFinite(node))
            node = BlaNode{};
    }
    levels_.push_back(std::move(steps));
}

void BlaTable::addLevel(const ReferenceOrbit& reference) {
    const std::vector<BlaNode>& lower = levels_.back();
    const std::size_t halfLength = std::size_t{1} << (levels_.size() - 1);
    std::vector<BlaNode> nodes(lower.size() / 2);
    for (std::size_t j = 0; j < nodes.size(); ++j)
        nodes[j] = merged(lower[2 * j], lower[2 * j + 1], (2 * j + 1) * halfLength, reference);
    levels_.push_back(std::move(nodes));
}

bool BlaTable::staysInside(std::size_t m, double reach, const ReferenceOrbit& reference) const {
    const NearPoint& z = reference.near(m);
    if (!julia_)
        return (magnitudeUp(z.x, z.y) + z.error + reach) * kUp <= escapeRadius_;
    return (magnitudeUp(z.x - originX_, z.y - originY_) + 0x1p-52 * (std::fabs(z.x) + 2) +
            originError_ + z.error + reach) *
               kUp <=
           escapeRadius_;
}

BlaNode BlaTable::merged(const BlaNode& first, const BlaNode& second, std::size_t middle,
                         const ReferenceOrbit& reference) const {
    BlaNode node;
    if (first.radius == 0 || second.radius == 0)
        return node;
    const double a1 = magnitudeUp(first.ax, first.ay);
    const double b1 = magnitudeUp(first.bx, first.by);
    const double a2 = magnitudeUp(second.ax, second.ay);
    const double b2 = magnitudeUp(second.bx, second.by);
    const double q = b1 * offsetBound_ * kUp;
    // The widest s whose first half ends inside the second half's radius.
    const double room = second.radius * kDown - q - first.gamma;
    const double slope = (a1 + first.alpha + first.beta * first.radius) * kUp;
    const double radius = std::fmin(first.radius, room / slope) * kDown;
    if (!(radius > 0) || !staysInside(middle, second.radius, reference))
        return node;
    node.radius = radius;
    node.ax = second.ax * first.ax - second.ay * first.ay;
    node.ay = second.ax * first.ay + second.ay * first.ax;
    node.bx = (second.ax * first.bx - second.ay * first.by) + second.bx;
    node.by = (second.ax * first.by + second.ay * first.bx) + second.by;
    const double l1 = std::fabs(first.ax) + std::fabs(first.ay);
    const double l2 = std::fabs(second.ax) + std::fabs(second.ay);
    const double m1 = std::fabs(first.bx) + std::fabs(first.by);
    const double m2 = std::fabs(second.bx) + std::fabs(second.by);
    const double aRounding = 0x1p-51 * l2 * l1;
    const double bRounding = 0x1p-51 * (l2 * m1 + m2);
    const double L2 = second.lipschitz;
    node.alpha = (L2 * first.alpha + second.alpha * a1 + aRounding) * kUp;
    node.beta = (L2 * first.beta + 2 * second.beta * a1 * a1) * kUp;
    node.gamma = (L2 * first.gamma + second.alpha * q + 2 * second.beta * q * q + second.gamma +
                  bRounding * offsetBound_) *
                 kUp;
    node.lipschitz = first.lipschitz * L2 * kUp;
    node.linear = magnitudeUp(node.ax, node.ay);
    static_cast<void>(a2);
    static_cast<void>(b2);
    if (!allFinite(node))
        return BlaNode{};
    return node;
}

const BlaNode* BlaTable::find(std::size_t m, double s, std::int64_t maxSteps,
                              std::int64_t& steps) const {
    const int aligned = m == 0 ? 62 : std::countr_zero(m);
    for (int k = std::min<int>(aligned, static_cast<int>(levels_.size()) - 1); k >= 1; --k) {
        const std::size_t j = m >> k;
        const std::int64_t length = std::int64_t{1} << k;
        if (length > maxSteps || j >= levels_[k].size())
            continue;
        const BlaNode& node = levels_[k][j];
        // Within the radius the bound holds; a node whose rest would outgrow a small part of
        // the linear term is left for shorter ones, so that skips keep the error bound small.
        if (s <= node.radius &&
            node.alpha * s + node.beta * s * s + node.gamma <= kSkipError * node.linear * s) {
            steps = length;
            return &node;
        }
    }
    return nullptr;
}

} // namespace fractal
