/*
 * Recounts a spread of a finished picture's pixels in ball arithmetic of higher precision and
 * tallies how the two counts compare. verifyDeep picks the pixels, reads the picture's counts,
 * settles a precision for each sample and only then starts the threads, since they skip samples
 * the picture left unproven and need the precision to choose an iteration. The stages share one
 * vector of samples, which keeps its size and order throughout. The tally runs after the checks,
 * and verifyText turns it into text.
 */
#include "deep/verify.h"

#include "deep/proven_iteration.h"
#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace fractal {

namespace {

struct Sample {
    int i;
    int j;
    std::int64_t picture = 0;
    mpfr_prec_t precision = 0; // the check's
    // A sample that is skipped, or not reached because of a stop, keeps this value and so is
    // tallied as unproven, not as a disagreement.
    std::int64_t check = kUnproven;
};

std::vector<Sample> samplePixels(PictureSize size, std::int64_t samples) {
    const std::int64_t pixels = std::int64_t{size.width} * size.height;
    const std::int64_t taken = std::clamp<std::int64_t>(samples, 0, pixels);
    std::vector<Sample> chosen;
    chosen.reserve(static_cast<std::size_t>(taken));
    // With 4 by 3 pixels and 3 samples, at is 2, 6 and 10: pixels (0, 2), (2, 0) and (3, 1), as
    // the pass runs down each column. When taken equals pixels, at is k itself. With none taken
    // the loop never divides.
    for (std::int64_t k = 0; k < taken; ++k) {
        // The middle of each of `taken` equal stretches of the pass.
        const std::int64_t at = (2 * k + 1) * pixels / (2 * taken);
        chosen.push_back({static_cast<int>(at / size.height), static_cast<int>(at % size.height)});
    }
    return chosen;
}

// Twice the precision that proved each sample: the reference orbit's (the pixel spacing + 128
// bits) where perturbation did, the ball's where that was more, both where exact arithmetic did.
void choosePrecisions(std::vector<Sample>& chosen, const std::vector<BallProof>& proofs,
                      mpfr_prec_t lowest) {
    std::map<std::pair<int, int>, mpfr_prec_t> proven;
    for (const BallProof& proof : proofs)
        proven[{proof.i, proof.j}] = proof.precision;
    for (Sample& sample : chosen) {
        const auto found = proven.find({sample.i, sample.j});
        // With lowest at 400, a proof at 150 bits still gives 400, and one at 300 gives 600.
        sample.precision = found == proven.end() ? lowest : std::max(lowest, 2 * found->second);
    }
}

// The samples' checks on every thread, each with its own iterations, one for each precision.
void check(std::vector<Sample>& chosen, const DeepView& view, const DeepInputs& in,
           PictureSize size, int threads) {
    // Each index is handed to one thread only, so the samples are written without a lock.
    std::atomic<std::size_t> next{0};
    const auto work = [&](std::stop_token stop) {
        std::map<mpfr_prec_t, std::unique_ptr<ProvenIteration>> iterations;
        for (std::size_t k = next++; k < chosen.size() && !stop.stop_requested(); k = next++) {
            Sample& sample = chosen[k];
            if (sample.picture == kUnproven)
                continue;
            auto& iteration = iterations[sample.precision];
            if (!iteration)
                iteration = std::make_unique<ProvenIteration>(in, sample.precision);
            sample.check =
                iteration->count(columnX(view, sample.i, size), rowY(view, sample.j, size))->count;
        }
    };
    // Declared after next and work, so it is destroyed before the variables its threads refer to.
    WorkerPool workers; // stopped and joined however the check ends
    workers.start(threads, work);
    workers.finish();
}

} // namespace

VerifyReport verifyDeep(const DeepView& view, const DeepInputs& in, PictureSize size,
                        std::int64_t samples,
                        const std::function<std::int64_t(int i, int j)>& pictureCount,
                        const std::vector<BallProof>& proofs, int threads) {
    VerifyReport report;
    report.lowestPrecision = 2 * pixelPrecision(view, size, 128);
    std::vector<Sample> chosen = samplePixels(size, samples);
    // Runs on the calling thread before the workers start, so pictureCount is not called
    // concurrently from here.
    for (Sample& sample : chosen)
        sample.picture = pictureCount(sample.i, sample.j);
    choosePrecisions(chosen, proofs, report.lowestPrecision);
    check(chosen, view, in, size, threads);
    for (const Sample& sample : chosen) {
        // Tested before equality, or two unproven counts would pass as agreement.
        if (sample.picture == kUnproven || sample.check == kUnproven) {
            ++report.unproven;
        } else if (sample.check == sample.picture) {
            ++report.agree;
        } else {
            ++report.disagree;
            // Further disagreements are still counted: 25 of them leave the first 10 listed, in
            // pass order.
            if (report.firstDisagreements.size() < kListedDisagreements)
                report.firstDisagreements.push_back(
                    {sample.i, sample.j, sample.picture, sample.check});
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
        .append(std::to_string(report.unproven))
        .append(" unproven (ball arithmetic at twice each pixel's precision, from ")
        .append(std::to_string(report.lowestPrecision))
        .append(" bits)\n");
    for (const Disagreement& d : report.firstDisagreements) {
        text.append("  pixel (")
            .append(std::to_string(d.i))
            .append(", ")
            .append(std::to_string(d.j))
            .append("): picture ")
            .append(std::to_string(d.picture))
            .append(", check ")
            .append(std::to_string(d.check))
            .append("\n");
    }
    return text;
}

} // namespace fractal
