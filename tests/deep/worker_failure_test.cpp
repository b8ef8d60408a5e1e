// Passes whose workers run out of memory. Its own program: it replaces the allocation of the
// whole process, so that while it is armed every allocation on a thread other than the test's
// fails, however little a worker asks for.
#include "deep/deep_render.h"
#include "deep/location.h"
#include "tests/support/public_locations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace fractal;

namespace {

std::atomic<bool> workersFail{false};
const std::thread::id testThread = std::this_thread::get_id(); // made before main, on its thread

// Arms the failure for as long as it lives.
struct FailingWorkers {
    FailingWorkers() { workersFail = true; }
    ~FailingWorkers() { workersFail = false; }
};

// Its pixels need the double-double table, which the first worker to reach one builds.
constexpr PictureSize kSize{64, 36};
const testsupport::PublicLocation& kPlace = testsupport::kPublicLocations[0];

DeepView testView() {
    return locationView({Decimal::parse(kPlace.re), Decimal::parse(kPlace.im),
                         Decimal::parse(kPlace.zoom), std::nullopt},
                        kSize);
}

DeepInputs testInputs() {
    DeepInputs in;
    in.type = kMandelbrot;
    in.maxIter = kPlace.maxIter;
    return in;
}

} // namespace

void* operator new(std::size_t size) {
    if (workersFail && std::this_thread::get_id() != testThread)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Not inlined: GCC would see free() meet new and warn of a mismatch that the pair does not have.
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

TEST(WorkerFailure, ReachesTheDeepPassCallerBeforeAnyCount) {
    const DeepView view = testView();
    const DeepInputs in = testInputs();
    int counts = 0;
    const FailingWorkers failing;
    for (int threads : {1, 3})
        EXPECT_THROW(
            deepCounts(
                view, in, [](int) {}, [&](int, int, std::int64_t) { ++counts; }, {threads, kSize}),
            std::bad_alloc)
            << threads;
    EXPECT_EQ(counts, 0);
}

TEST(WorkerFailure, UnarmedThePassesRun) {
    const DeepView view = testView();
    const DeepInputs in = testInputs();
    int counts = 0;
    deepCounts(
        view, in, [](int) {}, [&](int, int, std::int64_t) { ++counts; }, {3, kSize});
    EXPECT_EQ(counts, kSize.width * kSize.height);
}
