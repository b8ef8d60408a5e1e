#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace fractal {

// The cores the calling thread may run on, as the affinity mask it inherited allows (taskset, a
// batch system's task); at least 1. A CPU quota narrows it further: platform/usable_cores.h
// reads that too.
int schedulableCores();

// The threads of one pass: each runs the same work until it returns, taking its share of the
// pass as it goes, while the calling thread waits for what it hands over. The first exception a
// worker throws stops the others and is rethrown on the waiting thread, so that the pass's caller
// reports it at its own boundary. However the pass ends, the workers are stopped and joined.
class WorkerPool {
  public:
    using Work = std::function<void(std::stop_token)>;

    // The stop given is the one the pool requests, for what the work shares beyond its token.
    explicit WorkerPool(std::stop_source stop = {}) : stop_(std::move(stop)) {}
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts `threads` workers, schedulableCores() for 0; should the system start fewer, those
    // do the work, and with none the calling thread does it all here. Once only.
    void start(int threads, Work work);

    // Workers: something a waiting thread may be waiting for has happened.
    void notify();

    // Waits until ready() holds, rethrowing a worker's exception should one come first. Every
    // period, while it waits, meanwhile is called on this thread, outside the pool's lock; it may
    // throw to leave the pass.
    void waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds period = {},
                   const std::function<void()>& meanwhile = {});

    // Waits for every worker to return, then rethrows the first exception any threw.
    void finish();

  private:
    void run(std::stop_token stop) noexcept;
    void joinAll();
    void rethrowFailure();

    Work work_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::exception_ptr failure_; // the first; under mutex_
    std::vector<std::thread> workers_;
};

} // namespace fractal
