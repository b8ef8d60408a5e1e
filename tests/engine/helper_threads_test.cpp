#include "engine/helper_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace fractal;

namespace {

// How many times each part was done.
std::vector<int> partsDone(HelperThreads& helpers, std::size_t parts) {
    std::vector<std::atomic<int>> done(parts);
    helpers.run(parts, [&](std::size_t k) { ++done[k]; });
    return {done.begin(), done.end()};
}

} // namespace

// Several jobs one after another on the same helpers, none of them, one, or more than parts.
TEST(HelperThreads, EveryPartOfEveryJobIsDoneOnce) {
    for (int count : {0, 1, 3, 9}) {
        HelperThreads helpers(count);
        EXPECT_EQ(helpers.helpers(), count);
        for (std::size_t parts : {0u, 1u, 5u, 200u})
            EXPECT_EQ(partsDone(helpers, parts), std::vector<int>(parts, 1))
                << count << " helpers, " << parts << " parts";
    }
}

// A job started while the calling thread does other work: the helpers take its parts meanwhile,
// and wait takes what they left.
TEST(HelperThreads, AStartedJobGoesOnWhileTheCallerWorks) {
    HelperThreads helpers(2);
    std::atomic<int> done{0};
    helpers.start(50, [&](std::size_t) { ++done; });
    helpers.wait();
    EXPECT_EQ(done, 50);
}

// A failing part abandons the parts not yet taken; the failure reaches the caller once the
// parts being done have ended, and the next job runs whole.
TEST(HelperThreads, AFailingPartIsRethrownAfterTheOthersEnd) {
    HelperThreads helpers(3);
    std::atomic<int> running{0};
    EXPECT_THROW(helpers.run(1000,
                             [&](std::size_t k) {
                                 ++running;
                                 if (k == 10)
                                     throw std::runtime_error("part 10");
                                 --running;
                             }),
                 std::runtime_error);
    EXPECT_EQ(running, 1); // only the failed part's
    EXPECT_EQ(partsDone(helpers, 20), std::vector<int>(20, 1));
}

// The caller's meanwhile may throw to leave, as a progress sink does to stop a pass.
TEST(HelperThreads, AThrowingMeanwhileAbandonsTheJob) {
    HelperThreads helpers(2);
    std::atomic<bool> ending{false};
    std::atomic<int> afterEnd{0};
    EXPECT_THROW(helpers.run(
                     100000,
                     [&](std::size_t) {
                         if (ending)
                             ++afterEnd;
                     },
                     [&] {
                         ending = true;
                         throw 1;
                     }),
                 int);
    const int seen = afterEnd;
    std::this_thread::yield();
    EXPECT_EQ(afterEnd, seen); // no part runs once run has returned
    EXPECT_LT(seen, 100000);
}

// Destroyed with a job under way, as when the orbit beside it fails: the parts being done end
// before what they write goes (which the sanitized build sees).
TEST(HelperThreads, DestroyedDuringAJobWaitsForThePartsBeingDone) {
    std::atomic<int> done{0};
    {
        std::vector<int> values(10000, 0);
        HelperThreads helpers(3);
        helpers.start(values.size(), [&](std::size_t k) {
            values[k] = 1;
            ++done;
        });
    }
    const int seen = done;
    std::this_thread::yield();
    EXPECT_EQ(done, seen);
}
