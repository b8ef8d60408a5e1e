#include "engine/kernel_dispatch.h"
#include "engine/vector_lanes.h"
#include "tests/support/step_samples.h"
#if defined(__x86_64__)
#include "engine/avx2_unit.h"
#include "engine/avx512_unit.h"
#elif defined(__aarch64__)
#include "engine/neon_unit.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using namespace fractal;

namespace {

template <typename Real> std::uint64_t mantissaOf(Real value) {
    if constexpr (std::is_same_v<Real, PortableExtended>) {
        return value.mantissa();
    } else {
        std::uint64_t mantissa;
        std::memcpy(&mantissa, &value, sizeof mantissa);
        return mantissa;
    }
}

// True when the extended intermediate of the new zx lies exactly halfway between two doubles.
bool onAMidpoint(const Orbit& z) {
    const Extended x = z.zx, y = z.zy;
    const Extended sum = (x * x - y * y) + z.cx;
    return sum != 0 && (mantissaOf(sum) & 0x7ff) == 0x400;
}

#if defined(__x86_64__)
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

bool processorRuns(Kernel kernel) {
    const std::vector<Kernel> available = availableKernels();
    return std::find(available.begin(), available.end(), kernel) != available.end();
}
#endif

// The group step of a vector kernel on the first eight lanes.
GroupStep stepFirstGroup([[maybe_unused]] Kernel kernel, VectorLanes& lanes,
                         const EscapeTest& test) {
    const auto step = [&](auto unit) { return stepFirstVectorGroup<decltype(unit)>(lanes, test); };
#if defined(__x86_64__)
    return kernel == Kernel::Avx2 ? Avx2Unit::run(step) : Avx512Unit::run(step);
#elif defined(__aarch64__)
    return NeonUnit::run(step);
#else
    return {0, 0, 0};
#endif
}

// A vector kernel runs only where the processor has its unit, so its comparison exists only
// there.
class MatchesTheScalarStep : public testing::Test {
  public:
    explicit MatchesTheScalarStep(Kernel kernel) : kernel_(kernel) {}
    void TestBody() override;

  private:
    Kernel kernel_;
};

[[maybe_unused]] const bool kComparisonsRegistered = [] {
    for (Kernel kernel : availableKernels()) {
        if (kernel != Kernel::Scalar)
            testing::RegisterTest(
                "VectorGroupStep",
                ("MatchesTheScalarTestAndStepBitForBit/" + std::string(kernelName(kernel))).c_str(),
                nullptr, nullptr, __FILE__, __LINE__,
                [kernel] { return new MatchesTheScalarStep(kernel); });
    }
    return true;
}();

} // namespace

#if defined(__x86_64__)
TEST(ProcessorCheck, FindsEachVectorUnitWhereverTheProcessorHasIt) {
    // A check that said no on a processor with the unit would leave its kernel unused and its
    // comparison with the scalar step unregistered, with no failure anywhere else.
    EXPECT_TRUE(processorRuns(Kernel::Scalar));
    EXPECT_EQ(processorRuns(Kernel::Avx2), cpuinfoLists("avx2") && cpuinfoLists("fma"));
    EXPECT_FALSE(processorRuns(Kernel::Neon));
    EXPECT_EQ(processorRuns(Kernel::Avx512), cpuinfoLists("avx512f") && cpuinfoLists("avx512dq"));
}
#endif

// The group step the render loop takes, in its order: each lane's point is tested, and the lanes
// that stay are stepped. Both must be the extended arithmetic's, bit for bit.
void MatchesTheScalarStep::TestBody() {
    Samples samples(20261215);
    constexpr int kCalls = 1 << 19; // eight lanes each
    long vector = 0, scalar = 0, midpoints = 0, escapes = 0, tinyVector = 0, tinyLanes = 0;
    for (int call = 0; call < kCalls; ++call) {
        VectorLanes lanes{};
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
        const GroupStep result = stepFirstGroup(kernel_, lanes, drawn[0].test);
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
    std::printf(
        "%s: vector %ld, scalar %ld, midpoints %ld, escapes %ld, tiny in vector %ld of %ld\n",
        std::string(kernelName(kernel_)).c_str(), vector, scalar, midpoints, escapes, tinyVector,
        tinyLanes);
}
