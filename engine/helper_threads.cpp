/*
 * Runs one job at a time, its parts shared between sleeping helper threads and the calling thread.
 * Starting a job raises its number under the mutex and wakes the helpers; everyone then claims
 * part indices until none is left. A job is over when its ended count reaches its part count, so
 * the next may start only after waiting or abandoning.
 */
#include "engine/helper_threads.h"

#include <system_error>
#include <utility>

namespace fractal {

HelperThreads::HelperThreads(int helpers) {
    try {
        for (int k = 0; k < helpers; ++k)
            helpers_.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
        // Out of threads: the ones that started take their turns, or the calling thread alone.
    }
}

HelperThreads::~HelperThreads() {
    abandon();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void HelperThreads::help() noexcept {
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Comparing job numbers, not relying on the wake-up, means a job started while this
            // helper was busy is still noticed.
            changed_.wait(lock, [&] { return stopping_ || job_ != seen; });
            if (stopping_)
                return;
            seen = job_;
        }
        while (takePart(seen)) {
        }
    }
}

// One part of this job, if it has one left; an abandoned job's parts end without being done.
bool HelperThreads::takePart(std::size_t job) noexcept {
    std::size_t k = 0;
    bool skip = false;
    {
        const std::lock_guard lock(mutex_);
        // A helper late from an older job must not claim a part of the newer one.
        if (job != job_ || next_ >= parts_)
            return false;
        k = next_++;
        skip = abandoned_;
    }
    std::exception_ptr failure;
    if (!skip) {
        try {
            // Called without the lock, so part_ must not be replaced until this part has ended.
            part_(k);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    {
        const std::lock_guard lock(mutex_);
        // Skipped parts count too: if one of 5 parts throws, the rest still bring this to 5 and
        // the waiters wake.
        ++ended_;
        if (failure && !failure_) {
            failure_ = failure;
            abandoned_ = true;
        }
    }
    changed_.notify_all();
    return true;
}

void HelperThreads::start(std::size_t parts, Part part) {
    {
        const std::lock_guard lock(mutex_);
        parts_ = parts;
        part_ = std::move(part);
        next_ = 0;
        ended_ = 0;
        abandoned_ = false;
        failure_ = nullptr;
        ++job_;
    }
    changed_.notify_all();
}

void HelperThreads::wait(const std::function<void()>& meanwhile, std::chrono::milliseconds period) {
    std::size_t job = 0;
    {
        const std::lock_guard lock(mutex_);
        job = job_;
    }
    try {
        while (takePart(job))
            if (meanwhile)
                meanwhile();
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, period, [&] { return ended_ == parts_; })) {
            lock.unlock();
            if (meanwhile)
                meanwhile();
            lock.lock();
        }
        if (failure_)
            std::rethrow_exception(failure_);
    } catch (...) {
        // Unwinding has already released the lock taken in the try block, so abandon() can take
        // the mutex.
        abandon();
        throw;
    }
}

void HelperThreads::run(std::size_t parts, Part part, const std::function<void()>& meanwhile) {
    start(parts, std::move(part));
    wait(meanwhile);
}

void HelperThreads::abandon() noexcept {
    std::size_t job = 0;
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        job = job_;
    }
    // With the flag set this only counts off the untaken parts, which works even without helpers.
    while (takePart(job)) {
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ == parts_; });
}

} // namespace fractal
