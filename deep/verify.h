#pragma once

#include "deep/deep_inputs.h"
#include "deep/deep_render.h"
#include "deep/deep_view.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fractal {

struct Disagreement {
    int i;
    int j;
    std::int64_t picture;
    std::int64_t check;
};

// How the sampled pixels of a picture compare with ProvenIteration at twice the precision that
// proved each: twice the reference orbit's for the pixels perturbation settled, twice the ball's
// for those the ball tier did. A pixel is unproven when the picture's count is, or when the
// check's own cannot be proven.
struct VerifyReport {
    std::int64_t agree = 0;
    std::int64_t disagree = 0;
    std::int64_t unproven = 0;
    std::vector<Disagreement> firstDisagreements; // at most kListedDisagreements
    mpfr_prec_t lowestPrecision = 0; // the check's, for the pixels perturbation settled
};

inline constexpr std::size_t kListedDisagreements = 10;

// `samples` pixels spread evenly over the picture in pass order (every pixel when there are
// fewer), pictureCount giving the picture's count of each and proofs the pass's ball proofs.
VerifyReport verifyDeep(const DeepView& view, const DeepInputs& in, PictureSize size,
                        std::int64_t samples,
                        const std::function<std::int64_t(int i, int j)>& pictureCount,
                        const std::vector<BallProof>& proofs,
                        int threads = 0); // 0: schedulableCores()

// The report as the command prints it.
std::string verifyText(const VerifyReport& report);

} // namespace fractal
