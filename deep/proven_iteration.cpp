#include "deep/proven_iteration.h"

#include "deep/ball_iteration.h"

#include <flint/flint.h>

#include <algorithm>

namespace fractal {

mpfr_prec_t ProvenIteration::capOf(mpfr_prec_t precision) {
    return std::max<mpfr_prec_t>(64 * precision, mpfr_prec_t{1} << 16);
}

ProvenIteration::ProvenIteration(const DeepInputs& in, mpfr_prec_t precision)
    : in_(in), precision_(precision), exact_(in) {}

// Arb keeps scratch space for each thread, which a thread's end does not free: the workers'
// iterations end with their threads, and free it.
ProvenIteration::~ProvenIteration() {
    balls_.clear();
    flint_cleanup();
}

BallIteration& ProvenIteration::at(int doublings) {
    while (static_cast<int>(balls_.size()) <= doublings)
        balls_.push_back(
            std::make_unique<BallIteration>(in_, precision_ << static_cast<int>(balls_.size())));
    return *balls_[static_cast<std::size_t>(doublings)];
}

std::optional<ProvenCount> ProvenIteration::count(const mpq_class& x, const mpq_class& y,
                                                  std::stop_token stop) {
    const mpfr_prec_t cap = capOf(precision_);
    for (int k = 0; (precision_ << k) <= cap; ++k) {
        BallIteration& ball = at(k);
        // A cycle is looked for at the first precision only: the disks that prove it need no
        // more bits than the escape tests before it, and watching costs each step.
        const BallOutcome outcome = ball.count(x, y, stop, BallIteration::kNoLimit, k == 0);
        if (outcome.kind == BallOutcome::Kind::Stopped)
            return std::nullopt;
        if (outcome.kind == BallOutcome::Kind::Proven)
            return ProvenCount{outcome.count, ball.precision()};
        if (k == 0) {
            const std::optional<std::int64_t> exact = exact_.count(x, y, stop);
            if (exact)
                return ProvenCount{*exact, 0};
            if (stop.stop_requested())
                return std::nullopt;
        }
    }
    return ProvenCount{kUnproven, cap};
}

} // namespace fractal
