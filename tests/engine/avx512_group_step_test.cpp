#include "engine/avx512_lanes.h"
#include "engine/kernel_dispatch.h"
#include "tests/support/step_samples.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using namespace fractal;

namespace {

// True when the x87 intermediate of the new zx lies exactly halfway between two doubles.
bool onAMidpoint(const Orbit& z) {
    const Extended x = z.zx, y = z.zy;
    const Extended sum = (x * x - y * y) + z.cx;
    std::uint64_t mantissa;
    std::memcpy(&mantissa, &sum, sizeof mantissa);
    return sum != 0 && (mantissa & 0x7ff) == 0x400;
}

// The flags the operating system lists for the processor.
bool cpuinfoLists(const std::string& flag) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        for (std::string word; words >> word;) {
            if (word == flag)
                return true;
        }
        return false;
    }
    return false;
}

// The vector step runs only on AVX-512F, so the comparison below exists only where it can run.
class MatchesTheScalarStep : public testing::Test {
  public:
    void TestBody() override;
};

[[maybe_unused]] const bool kComparisonRegistered =
    cpuHasAvx512() &&
    testing::RegisterTest("Avx512GroupStep", "MatchesTheScalarTestAndStepBitForBit", nullptr,
                          nullptr, __FILE__, __LINE__, [] { return new MatchesTheScalarStep; });

} // namespace

TEST(ProcessorCheck, FindsAvx512WhereverTheProcessorHasIt) {
    // A check that said no on an AVX-512 processor would leave the vector step unused and its
    // comparison with the scalar step unregistered, with no failure anywhere else.
    EXPECT_EQ(cpuHasAvx512(), cpuinfoLists("avx512f"));
}

// The group step the render loop takes, in its order: each lane's point is tested, and the lanes
// that stay are stepped. Both must be the x87 unit's, bit for bit.
void MatchesTheScalarStep::TestBody() {
    Samples samples(20261215);
    constexpr int kCalls = 1 << 19; // eight lanes each
    long vector = 0, scalar = 0, midpoints = 0, escapes = 0, tinyVector = 0, tinyLanes = 0;
    for (int call = 0; call < kCalls; ++call) {
        Avx512Lanes lanes{};
        Sample drawn[8];
        const int kind = call % 10 == 8 ? 9 : call % 10; // no overflows: those are the scalar's
        const bool julia = kind == 7 || kind == 9;
        // Lanes in one call share the test, as the lanes of one pass do.
        drawn[0] = samples.next(kind);
        for (int k = 0; k < 8; ++k) {
            if (k > 0) {
                drawn[k] = samples.next(kind);
                drawn[k].test = drawn[0].test;
                if (julia) // a Julia orbit's c is the origin the test is built on
                    drawn[k].z.cx = drawn[0].z.cx, drawn[k].z.cy = drawn[0].z.cy;
            }
            lanes.zx[k] = drawn[k].z.zx;
            lanes.zy[k] = drawn[k].z.zy;
            lanes.cx[k] = drawn[k].z.cx;
            lanes.cy[k] = drawn[k].z.cy;
        }
        const GroupStep result = stepGroupAvx512(lanes, drawn[0].test);
        for (int k = 0; k < 8; ++k) {
            const Orbit before = drawn[k].z;
            const std::string where = "call " + std::to_string(call) + " lane " + std::to_string(k);
            (result.scalar >> k & 1 ? scalar : vector) += 1;
            if (kind == 9) {
                ++tinyLanes;
                tinyVector += ~result.scalar >> k & 1;
            }
            const bool out = outside(before.zx, before.zy, drawn[0].test);
            ASSERT_EQ(result.outside >> k & 1, out ? 1u : 0u) << where;
            ASSERT_EQ(result.overflowed >> k & 1,
                      out && (std::isinf(before.zx) || std::isinf(before.zy)) ? 1u : 0u)
                << where;
            if (out) {
                ++escapes;
                continue; // a lane that stops holds nothing defined
            }
            Orbit expected = before;
            midpoints += onAMidpoint(expected);
            advance(expected);
            ASSERT_TRUE(sameBits(lanes.zx[k], expected.zx))
                << where << ": z = (" << before.zx << ", " << before.zy << "), c = (" << before.cx
                << ", " << before.cy << "): zx " << lanes.zx[k] << " != " << expected.zx;
            ASSERT_TRUE(sameBits(lanes.zy[k], expected.zy))
                << where << ": zy " << lanes.zy[k] << " != " << expected.zy;
        }
    }
    // The comparison means something only if the vector arithmetic decided most lanes itself,
    // and the draws reached midpoints (which it must leave to the scalar step) and escapes.
    EXPECT_GT(vector, 8L * kCalls / 2);
    EXPECT_GT(scalar, 1000);
    EXPECT_GT(midpoints, 1000);
    EXPECT_GT(escapes, 10000);
    // Orbits sinking through the subnormal doubles stay in the vector arithmetic.
    EXPECT_GT(tinyVector, tinyLanes * 9 / 10);
    std::printf("vector %ld, scalar %ld, midpoints %ld, escapes %ld, tiny in vector %ld of %ld\n",
                vector, scalar, midpoints, escapes, tinyVector, tinyLanes);
}
