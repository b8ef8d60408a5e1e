/*
 * Runs one work function on several threads and brings its first exception back to the thread that
 * waits. Workers signal progress through notify, the owner sleeps in waitUntil and ends with
 * finish. The mutex guards failure_ and orders wake-ups, while the stop source tells the workers
 * to leave early.
 */
#include "engine/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace fractal {

int schedulableCores() {
    // The mask's size must cover every processor the kernel knows of: grow it until it does.
    for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
        const auto free = [](cpu_set_t* set) { CPU_FREE(set); };
        const std::unique_ptr<cpu_set_t, decltype(free)> mask(CPU_ALLOC(processors), free);
        if (!mask)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(processors);
        if (sched_getaffinity(0, bytes, mask.get()) == 0)
            return std::max(1, CPU_COUNT_S(bytes, mask.get()));
        // EINVAL means the mask was too small; a larger one cures no other error.
        if (errno != EINVAL)
            break;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void WorkerPool::start(int threads, Work work) {
    // Set before any thread exists, since the workers read it without the lock.
    work_ = std::move(work);
    const auto count = static_cast<std::size_t>(threads > 0 ? threads : schedulableCores());
    workers_.reserve(count);
    try {
        while (workers_.size() < count)
            workers_.emplace_back([this] { run(stop_.get_token()); });
    } catch (const std::system_error&) {
        // The system ran out of threads: the ones that started do the work.
        if (workers_.empty())
            run(stop_.get_token());
    }
}

WorkerPool::~WorkerPool() {
    joinAll();
}

void WorkerPool::run(std::stop_token stop) noexcept {
    try {
        work_(stop);
    } catch (...) {
        {
            // The failure is stored before the wake-up, so a woken waiter finds it.
            const std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
        stop_.request_stop();
        changed_.notify_all();
    }
}

void WorkerPool::notify() {
    // Taking the lock orders this after a waiter's test of its condition, so no wake-up is lost.
    { const std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

void WorkerPool::waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds period,
                           const std::function<void()>& meanwhile) {
    // ready() runs here without the lock and below with it, so it must synchronise its own data
    // and must not call notify, which would deadlock.
    if (ready())
        return;
    std::unique_lock lock(mutex_);
    const auto settled = [&] { return failure_ || ready(); };
    if (period.count() <= 0) {
        changed_.wait(lock, settled);
    } else {
        while (!changed_.wait_for(lock, period, settled)) {
            lock.unlock();
            meanwhile();
            lock.lock();
        }
    }
    if (failure_)
        std::rethrow_exception(failure_);
}

void WorkerPool::finish() {
    // No stop is requested here, unlike in joinAll: the workers complete their work.
    for (std::thread& worker : workers_)
        worker.join();
    // Leaves the destructor nothing to join a second time.
    workers_.clear();
    rethrowFailure();
}

void WorkerPool::joinAll() {
    stop_.request_stop();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void WorkerPool::rethrowFailure() {
    const std::lock_guard lock(mutex_);
    if (failure_)
        std::rethrow_exception(failure_);
}

} // namespace fractal
