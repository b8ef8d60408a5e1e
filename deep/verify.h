#pragma once

#include "deep/deep_inputs.h"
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
    std::int64_t direct;
};

// How the sampled pixels of a picture compare with direct iteration at two precisions: the
// pixel spacing + 64 bits, and twice that. A pixel whose two direct counts differ is unstable:
// its count depends on digits neither precision holds.
struct VerifyReport {
    std::int64_t agree = 0;
    std::int64_t disagree = 0;
    std::int64_t unstable = 0;
    std::vector<Disagreement> firstDisagreements; // at most kListedDisagreements
    mpfr_prec_t lowPrecision = 0;
    mpfr_prec_t highPrecision = 0;
};

inline constexpr std::size_t kListedDisagreements = 10;

// `samples` pixels spread evenly over the picture in pass order (every pixel when there are
// fewer), pictureCount giving the picture's count of each.
VerifyReport verifyDeep(const DeepView& view, const DeepInputs& in, PictureSize size,
                        std::int64_t samples,
                        const std::function<std::int64_t(int i, int j)>& pictureCount,
                        int threads = 0); // 0: schedulableCores()

// The report as the command prints it.
std::string verifyText(const VerifyReport& report);

} // namespace fractal
