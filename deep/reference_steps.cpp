#include "deep/reference_steps.h"

#include <system_error>

namespace fractal {

namespace {

// A step lasts about a microsecond: the threads spin through a wait that short, some 256 pauses
// of a few tens of cycles each, and give way once it runs longer, as when the machine has more
// threads than cores.
constexpr int kPausesBeforeYielding = 0;
// The caller's pauses between two reads of the helper's count.
constexpr int kCallerPauses = 16;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Asks for a value's lines for writing ahead of the step that writes it: the caller has read
// them since, and each would otherwise stall the step while it crosses back.
void prefetchForWriting(mpfr_srcptr value) {
    const auto* limbs = static_cast<const char*>(mpfr_custom_get_significand(value));
    const std::size_t bytes = mpfr_custom_get_size(mpfr_get_prec(value));
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(limbs + offset, 1);
}

} // namespace

ReferenceSteps::ReferenceSteps(const BigFloat& zx, const BigFloat& zy, const BigFloat& cx,
                               const BigFloat& cy, int threads)
    : cx_(cx), cy_(cy), scratch_(mpfr_get_prec(zx.get())) {
    const std::size_t points = threads > 1 ? kPointsAhead : 1;
    points_.reserve(points);
    for (std::size_t k = 0; k < points; ++k)
        points_.emplace_back(mpfr_get_prec(zx.get()));
    mpfr_set(points_[0].x.get(), zx.get(), MPFR_RNDN);
    mpfr_set(points_[0].y.get(), zy.get(), MPFR_RNDN);
    done_.value = 1;
    if (threads > 1) {
        try {
            helper_ = std::thread([this] { help(); });
        } catch (const std::system_error&) {
            // Out of threads: the caller makes every step, in the ring's places.
        }
    }
}

ReferenceSteps::~ReferenceSteps() {
    stop_.store(true, std::memory_order_relaxed);
    if (helper_.joinable())
        helper_.join();
}

void ReferenceSteps::advance() {
    if (!helper_.joinable()) {
        step(n_);
        ++n_;
        return;
    }
    released_.value.store(n_ + 1, std::memory_order_release);
    ++n_;
    if (seenDone_ <= n_)
        reach(done_, seenDone_, n_ + kBatch - 1, kCallerPauses);
}

// z_{n+1} from z_n, in the next place; mandelbrotStep itself, on a copy.
void ReferenceSteps::step(std::int64_t n) {
    const Point& from = points_[index(n)];
    Point& to = points_[index(n + 1)];
    if (&to != &from) {
        mpfr_set(to.x.get(), from.x.get(), MPFR_RNDN);
        mpfr_set(to.y.get(), from.y.get(), MPFR_RNDN);
    }
    mandelbrotStep(to.x, to.y, cx_, cy_, scratch_);
}

void ReferenceSteps::help() noexcept {
    std::int64_t seenReleased = 0;
    for (std::int64_t n = 0;; ++n) {
        // The caller done with the point whose place z_{n+1} takes.
        if (!reach(released_, seenReleased, n + 1 - kPointsAhead, 0))
            return;
        const Point& next = points_[index(n + 2)];
        prefetchForWriting(next.x.get());
        prefetchForWriting(next.y.get());
        step(n);
        done_.value.store(n + 2, std::memory_order_release);
    }
}

// Spins until the count passes least; false when the steps stop first. The count last seen is
// kept, so that a thread reads the other's line only when it must: each read of a line the other
// has written since waits for it to cross between the cores.
bool ReferenceSteps::reach(const Count& count, std::int64_t& seen, std::int64_t least,
                           int pauses) const {
    for (int paused = 0; seen <= least; paused += pauses + 1) {
        seen = count.value.load(std::memory_order_acquire);
        if (seen > least)
            break;
        if (stop_.load(std::memory_order_relaxed))
            return false;
        if (paused < kPausesBeforeYielding) {
            for (int k = 0; k <= pauses; ++k)
                pause();
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

} // namespace fractal
