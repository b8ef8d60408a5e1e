#pragma once

#include "deep/deep_inputs.h"
#include "deep/reference_orbit.h"

#include <cstdint>
#include <vector>

namespace fractal {

// 2^k steps of the reference from step m, approximated as one linear map of the difference:
// δ_{m+2^k} = A δ_m + B δc + N, with |N| <= alpha s + beta s^2 + gamma for s = |δ_m| <= radius
// and every |δc| of the picture. The bound holds for the exact reference orbit and the exact
// step, so it adds to a pixel's error bound as the steps' own rounding does. Differences of two
// inputs within the radius grow by at most `lipschitz`, which carries the pixel's bound across.
struct BlaNode {
    double ax = 0;
    double ay = 0;
    double bx = 0;
    double by = 0;
    double radius = 0; // 0: the node never applies
    double alpha = 0;
    double beta = 0;
    double gamma = 0;
    double lipschitz = 0;
    double linear = 0; // |A|
};

// Bilinear approximation: nodes of 2, 4, 8, ... steps at multiples of their length, each made
// of two halves. A node applies only where its intermediate points provably stay inside the
// escape bound, so the steps it skips are counted without their escape tests.
//
// Merging (A1, B1) then (A2, B2): A = A2 A1, B = A2 B1 + B2; for s <= r the first half ends
// within |A1| s + |B1| rc + N1 of 0, which must lie in the second half's radius, and
//   |N| <= L2 |N1(s)| + N2(|A1| s + |B1| rc)  (with (a + b)^2 <= 2a^2 + 2b^2),
// plus the rounding of A and B themselves. rc bounds every |δc| of the picture.
class BlaTable {
  public:
    BlaTable(const ReferenceOrbit& reference, const DeepInputs& in, double offsetBound);

    // The longest node from step m of at most maxSteps steps that applies to |δ| <= s, with its
    // length; nothing when none does.
    const BlaNode* find(std::size_t m, double s, std::int64_t maxSteps, std::int64_t& steps) const;

  private:
    void addSingleSteps(const ReferenceOrbit& reference, const DeepInputs& in);
    void addLevel(const ReferenceOrbit& reference);
    BlaNode merged(const BlaNode& first, const BlaNode& second, std::size_t middle,
                   const ReferenceOrbit& reference) const;
    bool staysInside(std::size_t m, double reach, const ReferenceOrbit& reference) const;

    double offsetBound_;
    bool julia_;
    double originX_ = 0; // Julia: the origin rounded, the rounding, and sqrt(4 + |c|) from below
    double originY_ = 0;
    double originError_ = 0;
    double escapeRadius_ = 2;
    std::vector<std::vector<BlaNode>> levels_; // levels_[k][j]: 2^k steps from j 2^k
};

} // namespace fractal
