#pragma once

#include "deep/bla_table.h"
#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "deep/float_exp.h"
#include "deep/reference_orbit.h"

#include <mpfr.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace fractal {

struct PixelPlace {
    int i;
    int j;
    friend bool operator==(PixelPlace, PixelPlace) = default;
};

// Pixels near each other that the main reference left, and the one of them a reference of their
// own starts at.
struct PixelCluster {
    PixelPlace centre;
    std::vector<PixelPlace> pixels;
};

// The pixels grouped by the square of kClusterSide pixels they lie in, each group's centre the
// pixel of it nearest its mean (the first in column order among equals): from the set alone,
// whatever order it came in.
std::vector<PixelCluster> clustersOf(std::vector<PixelPlace> pixels);
inline constexpr int kClusterSide = 16;

// Between perturbation from the main reference and the proof in ball arithmetic: the pixels the
// main reference's bounds could not settle are tried again from a reference orbit at a pixel
// near them, one for each cluster of more than one, with its own tables for a cluster of many
// pixels; its bounds are the same PixelOrbit's, so a count it gives is proven as any. What it
// leaves, and a lone pixel, go to the proof. Which pixels it settles depends only on the picture,
// so the counts and the statistics are the same on any number of threads; only the time is not.
//
// During the main pass the pixels are added, from any thread; once every piece of it is
// finished, the workers share the clusters, the largest first, as many references alive at once
// as an eighth of the memory holds (one at least), then the pixels left, in work().
class SecondaryReferences {
  public:
    SecondaryReferences(const DeepView& view, const DeepInputs& in, PictureSize size,
                        mpfr_prec_t precision, bool approximate, std::size_t pieces);

    void add(int i, int j);
    // One piece of the main pass is finished: the last one lets the workers at the clusters, and
    // says so.
    bool pieceFinished();

    using ProofFunction = std::function<std::optional<std::int64_t>(int i, int j)>;
    using SettledFunction = std::function<void(int i, int j, std::int64_t count)>;
    // On each worker after its last piece: waits for the main pass, then settles clusters and
    // proves what they leave until none is left or a stop comes. prove gives nothing when
    // stopped; settled is called once with each pixel's count.
    void work(std::stop_token stop, const ProofFunction& prove, const SettledFunction& settled);

    // Pixels settled from a reference of their cluster.
    std::int64_t settledPixels() const { return settledPixels_.load(); }

  private:
    bool tabled(const PixelCluster& cluster) const;
    // At most what its reference and tables take.
    std::int64_t bytesOf(const PixelCluster& cluster) const;
    // The cluster's pixels its reference leaves.
    std::vector<PixelPlace> settleCluster(const PixelCluster& cluster, std::stop_token stop,
                                          const SettledFunction& settled);

    const DeepView& view_;
    const DeepInputs& in_;
    PictureSize size_;
    mpfr_prec_t precision_;
    bool approximate_;
    std::size_t piecesLeft_; // under mutex_
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<PixelPlace> pixels_;     // under mutex_, until the clusters are made
    std::vector<PixelCluster> clusters_; // made once, under mutex_
    bool clustered_ = false;             // under mutex_
    std::size_t nextCluster_ = 0;        // under mutex_
    std::int64_t freeBytes_;             // under mutex_: of the references' budget
    int inFlight_ = 0;                   // under mutex_: clusters being settled
    std::vector<PixelPlace> toProve_;    // under mutex_: what the clusters left
    std::atomic<std::int64_t> settledPixels_{0};
};

} // namespace fractal
