#pragma once

#include "deep/big_float.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace fractal {

// The MPFR orbit z_{n+1} = z_n^2 + c from z_0, one point at a time, for the reference orbit.
// Each step is mandelbrotStep's, so the points are the same bits whatever the threads. Given a
// second thread, a helper makes the steps a few points ahead while the caller takes each point
// as it comes, so that the caller's conversions of the points cost no time beside the steps.
//
// The steps themselves stay on one thread: z_{n+1} needs both halves of z_n, so sharing a step's
// products between threads has each value cross between cores every step, which costs as much
// as a product on a machine whose cores are far apart.
class ReferenceSteps {
  public:
    // threads counts the caller's: 1 makes every step on the caller's own, when it advances.
    ReferenceSteps(const BigFloat& zx, const BigFloat& zy, const BigFloat& cx, const BigFloat& cy,
                   int threads);
    ~ReferenceSteps();
    ReferenceSteps(const ReferenceSteps&) = delete;
    ReferenceSteps& operator=(const ReferenceSteps&) = delete;

    // z_n, until the next advance.
    mpfr_srcptr x() const { return points_[index(n_)].x.get(); }
    mpfr_srcptr y() const { return points_[index(n_)].y.get(); }

    // n <- n + 1.
    void advance();

    // How many points the helper may run ahead of the caller.
    static constexpr std::int64_t kPointsAhead = 32;
    // Once the caller has caught up, it waits for this many points, so that it reads the count
    // the helper writes once a batch, not once a point.
    static constexpr std::int64_t kBatch = 8;

  private:
    // Each thread's writes on cache lines of their own, so that they do not slow the other's
    // reads: the points, the counts the threads wait on.
    struct alignas(64) Point {
        explicit Point(mpfr_prec_t precision) : x(precision), y(precision) {}
        BigFloat x;
        BigFloat y;
    };
    struct alignas(64) Count {
        std::atomic<std::int64_t> value{0};
    };

    std::size_t index(std::int64_t n) const { return static_cast<std::size_t>(n) % points_.size(); }
    void step(std::int64_t n);
    void help() noexcept;
    bool reach(const Count& count, std::int64_t& seen, std::int64_t least, int pauses) const;

    const BigFloat& cx_;
    const BigFloat& cy_;
    std::vector<Point> points_;       // z_n at n % size
    alignas(64) StepScratch scratch_; // the helper's, or the caller's without one
    alignas(64) std::int64_t n_ = 0;
    std::int64_t seenDone_ = 1; // the caller's last look at done_
    Count done_;                // z_k is ready for every k below it
    Count released_;            // the caller is done with every z_k below it
    std::atomic<bool> stop_{false};
    std::thread helper_;
};

} // namespace fractal
