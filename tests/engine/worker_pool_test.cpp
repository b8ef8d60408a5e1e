#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

using namespace fractal;

namespace {

// The processors this test may run on, in order.
std::vector<int> allowedProcessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            allowed.push_back(cpu);
    return allowed;
}

// Narrows this thread's affinity to the first `count` allowed processors, as taskset would the
// process's, until it goes.
class NarrowedAffinity {
  public:
    explicit NarrowedAffinity(int count) {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        const std::vector<int> allowed = allowedProcessors();
        for (int k = 0; k < count; ++k)
            CPU_SET(allowed[k], &narrowed);
        EXPECT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    }
    ~NarrowedAffinity() { sched_setaffinity(0, sizeof before_, &before_); }

  private:
    cpu_set_t before_;
};

// How many workers a pool asked for `threads` starts: each runs the work once.
int workersStarted(int threads) {
    std::atomic<int> calls{0};
    WorkerPool workers;
    workers.start(threads, [&](std::stop_token) { ++calls; });
    workers.finish();
    return calls;
}

} // namespace

TEST(WorkerPool, StartsOneWorkerForEachCoreTheAffinityAllows) {
    const int allowed = static_cast<int>(allowedProcessors().size());
    EXPECT_EQ(schedulableCores(), allowed);
    for (int narrowed : {1, 2, 3}) {
        if (narrowed > allowed)
            break;
        const NarrowedAffinity affinity(narrowed);
        EXPECT_EQ(schedulableCores(), narrowed);
        EXPECT_EQ(workersStarted(0), narrowed);
    }
    EXPECT_EQ(workersStarted(5), 5); // a count asked for is started whatever the mask
}

TEST(WorkerPool, AWorkersExceptionStopsTheOthersAndReachesTheWaitingThread) {
    for (bool waiting : {true, false}) {
        std::atomic<int> started{0};
        WorkerPool workers;
        workers.start(3, [&](std::stop_token stop) {
            if (started++ == 1)
                throw std::bad_alloc();
            while (!stop.stop_requested())
                std::this_thread::yield();
        });
        // The waiting thread gets it in place of what it waits for, or once the workers end.
        if (waiting)
            EXPECT_THROW(workers.waitUntil([] { return false; }), std::bad_alloc);
        else
            EXPECT_THROW(workers.finish(), std::bad_alloc);
    }
}

TEST(WorkerPool, WhileItWaitsTheCallingThreadMayLeave) {
    WorkerPool workers;
    workers.start(2, [&](std::stop_token stop) {
        while (!stop.stop_requested())
            std::this_thread::yield();
    });
    int calls = 0;
    EXPECT_THROW(workers.waitUntil([] { return false; }, std::chrono::milliseconds(1),
                                   [&] {
                                       if (++calls == 3)
                                           throw std::runtime_error("stopped");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(calls, 3);
    // Leaving the scope stops the workers, which are still running, and joins them.
}

TEST(WorkerPool, WhatAWorkerNotifiesEndsTheWait) {
    std::atomic<int> done{0};
    WorkerPool workers;
    workers.start(4, [&](std::stop_token) {
        ++done;
        workers.notify();
    });
    workers.waitUntil([&] { return done == 4; });
    EXPECT_EQ(done, 4);
    workers.finish();
}
