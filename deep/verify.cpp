#include "deep/verify.h"

#include "deep/direct_iteration.h"
#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>

namespace fractal {

namespace {

struct Sample {
    int i;
    int j;
    std::int64_t low = 0;
    std::int64_t high = 0;
};

std::vector<Sample> samplePixels(PictureSize size, std::int64_t samples) {
    const std::int64_t pixels = std::int64_t{size.width} * size.height;
    const std::int64_t taken = std::clamp<std::int64_t>(samples, 0, pixels);
    std::vector<Sample> chosen;
    chosen.reserve(static_cast<std::size_t>(taken));
    for (std::int64_t k = 0; k < taken; ++k) {
        // The middle of each of `taken` equal stretches of the pass.
        const std::int64_t at = (2 * k + 1) * pixels / (2 * taken);
        chosen.push_back({static_cast<int>(at / size.height), static_cast<int>(at % size.height)});
    }
    return chosen;
}

} // namespace

VerifyReport verifyDeep(const DeepView& view, const DeepInputs& in, PictureSize size,
                        std::int64_t samples,
                        const std::function<std::int64_t(int i, int j)>& pictureCount,
                        int threads) {
    VerifyReport report;
    report.lowPrecision = pixelPrecision(view, size, 64);
    report.highPrecision = 2 * report.lowPrecision;
    std::vector<Sample> chosen = samplePixels(size, samples);
    std::atomic<std::size_t> next{0};
    const auto work = [&](std::stop_token stop) {
        DirectIteration low(in, report.lowPrecision), high(in, report.highPrecision);
        for (std::size_t k = next++; k < chosen.size() && !stop.stop_requested(); k = next++) {
            const mpq_class x = columnX(view, chosen[k].i, size), y = rowY(view, chosen[k].j, size);
            chosen[k].low = low.count(x, y);
            chosen[k].high = high.count(x, y);
        }
    };
    {
        WorkerPool workers; // stopped and joined however the check ends
        workers.start(threads, work);
        workers.finish();
    }
    for (const Sample& sample : chosen) {
        const std::int64_t picture = pictureCount(sample.i, sample.j);
        if (sample.low != sample.high) {
            ++report.unstable;
        } else if (sample.low == picture) {
            ++report.agree;
        } else {
            ++report.disagree;
            if (report.firstDisagreements.size() < kListedDisagreements)
                report.firstDisagreements.push_back({sample.i, sample.j, picture, sample.low});
        }
    }
    return report;
}

std::string verifyText(const VerifyReport& report) {
    std::string text;
    text.append("verify: ")
        .append(std::to_string(report.agree))
        .append(" agree, ")
        .append(std::to_string(report.disagree))
        .append(" disagree, ")
        .append(std::to_string(report.unstable))
        .append(" unstable (direct iteration at ")
        .append(std::to_string(report.lowPrecision))
        .append(" and ")
        .append(std::to_string(report.highPrecision))
        .append(" bits)\n");
    for (const Disagreement& d : report.firstDisagreements) {
        text.append("  pixel (")
            .append(std::to_string(d.i))
            .append(", ")
            .append(std::to_string(d.j))
            .append("): picture ")
            .append(std::to_string(d.picture))
            .append(", direct ")
            .append(std::to_string(d.direct))
            .append("\n");
    }
    return text;
}

} // namespace fractal
