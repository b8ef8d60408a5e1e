/*
 * Takes the pixels handed over through add(), groups those lying in the same square of the
 * picture, and counts each group's iterations against a reference orbit started at one of its
 * pixels. The last pieceFinished() turns the collected pixels into clusters and wakes the threads
 * waiting in work(). Each thread then takes a cluster while the memory budget allows, else a pixel
 * to prove, until neither is left and no cluster is in flight. One mutex guards the queues and the
 * budget, and it is released during the long computations.
 */
#include "deep/secondary_references.h"

#include "deep/pass_memory.h"
#include "deep/pass_tables.h"
#include "deep/pixel_orbit.h"
#include "deep/upper_bound.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

namespace fractal {

namespace {

// A stop seen while a cluster's orbit is iterated.
struct ReferenceStopped {};

// A table takes about as long as some fifty pixels' steps without it: fewer pixels step one by
// one.
constexpr std::size_t kFewestForTables = 16;

// A reference of its own costs a lone pixel more than its proof at the same precision does: the
// proof is the same orbit's steps without its points kept.
constexpr std::size_t kFewestForReference = 2;

// An orbit's points and the room they grow into, without tables (see pass_memory.h).
constexpr std::int64_t kBytesPerUntabledStep = 256;

// The references alive at once take at most this share of the memory, beyond the first.
constexpr std::int64_t kMemoryShare = 8;

// sysconf gives -1 for a value it cannot tell; the largest integer then stands in, so that an
// unknown memory size does not hold clusters back.
std::int64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : INT64_MAX;
}

// The square leads the key, so sorting puts each square's pixels side by side, by column and then
// by row within it. With squares of 16, pixel (17, 3) has the key (1, 0, 17, 3).
std::tuple<int, int, int, int> squareOrder(PixelPlace p) {
    return {p.i / kClusterSide, p.j / kClusterSide, p.i, p.j};
}

// The pixel nearest the mean of them all, by n²·distance² in integers; the first among equals.
PixelPlace nearestToMean(const std::vector<PixelPlace>& pixels) {
    const auto n = static_cast<std::int64_t>(pixels.size());
    std::int64_t sumI = 0, sumJ = 0;
    for (const PixelPlace p : pixels) {
        sumI += p.i;
        sumJ += p.j;
    }
    // Scaling by n avoids a fractional mean: columns 0, 1 and 5 sum to 6, so n·i - sumI gives -6,
    // -3 and 9, and column 1 is the nearest.
    const auto distance = [&](PixelPlace p) {
        const std::int64_t di = n * p.i - sumI, dj = n * p.j - sumJ;
        return di * di + dj * dj;
    };
    // The list must not be empty. The strict comparison below keeps the earlier pixel on a tie, so
    // the choice depends on the order the caller sorted them in.
    PixelPlace nearest = pixels.front();
    for (const PixelPlace p : pixels)
        if (distance(p) < distance(nearest))
            nearest = p;
    return nearest;
}

} // namespace

std::vector<PixelCluster> clustersOf(std::vector<PixelPlace> pixels) {
    std::sort(pixels.begin(), pixels.end(),
              [](PixelPlace a, PixelPlace b) { return squareOrder(a) < squareOrder(b); });
    std::vector<PixelCluster> clusters;
    for (std::size_t first = 0; first < pixels.size();) {
        const auto sameSquare = [&](PixelPlace p) {
            return p.i / kClusterSide == pixels[first].i / kClusterSide &&
                   p.j / kClusterSide == pixels[first].j / kClusterSide;
        };
        // pixels[first] is in its own square, so end moves at least one place and no cluster is
        // empty, as nearestToMean needs.
        std::size_t end = first;
        while (end < pixels.size() && sameSquare(pixels[end]))
            ++end;
        PixelCluster cluster;
        cluster.pixels.assign(pixels.begin() + static_cast<std::ptrdiff_t>(first),
                              pixels.begin() + static_cast<std::ptrdiff_t>(end));
        cluster.centre = nearestToMean(cluster.pixels);
        clusters.push_back(std::move(cluster));
        first = end;
    }
    return clusters;
}

SecondaryReferences::SecondaryReferences(const DeepView& view, const DeepInputs& in,
                                         PictureSize size, mpfr_prec_t precision, bool approximate,
                                         std::size_t pieces)
    : view_(view), in_(in), size_(size), precision_(precision), approximate_(approximate),
      piecesLeft_(pieces), freeBytes_(physicalMemory() / kMemoryShare) {}

// Must come before the last pieceFinished(), which moves the list away into the clusters.
void SecondaryReferences::add(int i, int j) {
    const std::lock_guard lock(mutex_);
    pixels_.push_back({i, j});
}

bool SecondaryReferences::pieceFinished() {
    const std::lock_guard lock(mutex_);
    // To be called once for each piece: the call that brings the count to zero makes the clusters
    // and is the one that returns true.
    if (--piecesLeft_ > 0)
        return false;
    clusters_ = clustersOf(std::move(pixels_));
    // The largest first, so that the proofs they leave come early.
    std::stable_sort(clusters_.begin(), clusters_.end(),
                     [](const PixelCluster& a, const PixelCluster& b) {
                         return a.pixels.size() > b.pixels.size();
                     });
    clustered_ = true;
    changed_.notify_all();
    return true;
}

// Both bytesOf and settleCluster ask this, so the memory set aside matches whether tables are
// built.
bool SecondaryReferences::tabled(const PixelCluster& cluster) const {
    return approximate_ && cluster.pixels.size() >= kFewestForTables;
}

std::int64_t SecondaryReferences::bytesOf(const PixelCluster& cluster) const {
    if (cluster.pixels.size() < kFewestForReference)
        return 0;
    // A negative maxIter counts as 0. With maxIter 1000 and no tables this gives 1002 steps of 256
    // bytes, 256512 in all.
    const std::int64_t steps = std::max<std::int64_t>(in_.maxIter, 0) + 2;
    return steps * (tabled(cluster) ? kDeepBytesPerReferenceStep : kBytesPerUntabledStep);
}

void SecondaryReferences::work(std::stop_token stop, const ProofFunction& prove,
                               const SettledFunction& settled) {
    std::unique_lock lock(mutex_);
    // A cluster starts while the references alive fit in the budget, or alone.
    const auto clusterReady = [&] {
        // With nothing in flight a cluster starts whatever its size; otherwise one larger than the
        // whole budget would wait forever. freeBytes_ may then go below zero until that cluster is
        // done.
        return nextCluster_ < clusters_.size() &&
               (inFlight_ == 0 || bytesOf(clusters_[nextCluster_]) <= freeBytes_);
    };
    for (;;) {
        // The clusters first, so that the proofs they leave are shared out too.
        changed_.wait(lock, stop, [&] {
            // The last case wakes the workers to leave: no cluster remains to start, and none is
            // running that could still add pixels to prove.
            return clustered_ && (clusterReady() || !toProve_.empty() ||
                                  (nextCluster_ == clusters_.size() && inFlight_ == 0));
        });
        if (stop.stop_requested())
            return;
        if (clusterReady()) {
            // The reference stays valid without the lock, since clusters_ no longer changes once
            // clustered_ is set.
            const PixelCluster& cluster = clusters_[nextCluster_++];
            freeBytes_ -= bytesOf(cluster);
            ++inFlight_;
            lock.unlock();
            const std::vector<PixelPlace> left = settleCluster(cluster, stop, settled);
            lock.lock();
            toProve_.insert(toProve_.end(), left.begin(), left.end());
            freeBytes_ += bytesOf(cluster);
            --inFlight_;
            // Others may be waiting for the freed bytes, for the new pixels to prove, or for
            // inFlight_ to reach zero so that they can return.
            changed_.notify_all();
        } else if (!toProve_.empty()) {
            const PixelPlace pixel = toProve_.back();
            toProve_.pop_back();
            lock.unlock();
            const std::optional<std::int64_t> count = prove(pixel.i, pixel.j);
            // No count means the proof was stopped, so the worker leaves without reporting the
            // pixel. The lock is not held here.
            if (!count)
                return;
            settled(pixel.i, pixel.j, *count);
            lock.lock();
        } else {
            return;
        }
    }
}

std::vector<PixelPlace> SecondaryReferences::settleCluster(const PixelCluster& cluster,
                                                           std::stop_token stop,
                                                           const SettledFunction& settled) {
    // Called from within the long computations, where an exception is the way out of a constructor
    // or a table being built; the catches below end it.
    const auto tick = [&] {
        if (stop.stop_requested())
            throw ReferenceStopped();
    };
    if (cluster.pixels.size() < kFewestForReference)
        return cluster.pixels;
    std::vector<PixelPlace> left;
    try {
        const ReferenceOrbit reference(columnX(view_, cluster.centre.i, size_),
                                       rowY(view_, cluster.centre.j, size_), in_, precision_, tick);
        std::vector<PixelOffset> offsets;
        // Grows to the largest |x| + |y| of the cluster's offsets, their errors included, so that
        // one set of tables covers all its pixels.
        FloatExp offsetBound = 0;
        for (const PixelPlace p : cluster.pixels) {
            const AxisOffset x = axisOffset(columnX(view_, p.i, size_), reference.startX());
            const AxisOffset y = axisOffset(rowY(view_, p.j, size_), reference.startY());
            offsets.push_back({x.value, y.value, x.error + y.error, x.low, y.low,
                               x.preciseError + y.preciseError});
            const FloatExp reach = abs(x.value) + x.error + (abs(y.value) + y.error);
            if (offsetBound < reach)
                offsetBound = reach;
        }
        const std::unique_ptr<BlaTables> tables =
            tabled(cluster) ? approximationTables(reference, in_, valueUp(offsetBound), stop, tick)
                            : nullptr;
        const PixelOrbit orbit(reference, in_, tables.get());
        for (std::size_t k = 0; k < cluster.pixels.size(); ++k) {
            const PixelPlace p = cluster.pixels[k];
            // Counts already reported stand; the rest of the cluster is dropped, as work() returns
            // on a stop before it would prove them.
            if (stop.stop_requested())
                return {};
            const PixelOrbit::Count count = orbit.count(offsets[k]);
            // The reference could not settle this pixel; it goes back to work(), which queues it
            // for the proof.
            if (!count.value) {
                left.push_back(p);
                continue;
            }
            settled(p.i, p.j, *count.value);
            ++settledPixels_;
        }
    } catch (const ReferenceStopped&) {
        return {};
    } catch (const TableStopped&) {
        return {};
    }
    return left;
}

} // namespace fractal
