/*
 * Checks that kernel names convert both ways, that the available kernels are listed in order, and
 * that asking for a kernel outside that list throws. The expectations follow the processor running
 * the test, so no fixed list is assumed.
 */
#include "engine/kernel_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace fractal;

TEST(KernelNames, ReadBackAsTheirKernelAndNothingElseDoes) {
    for (Kernel kernel : kKernels)
        EXPECT_EQ(kernelNamed(kernelName(kernel)), kernel) << kernelName(kernel);
    // Near misses in case, hyphen, length or trailing space give an empty optional, not an
    // exception.
    for (const char* text : {"", "AVX2", "avx", "avx-512", "sse2", "scalar "})
        EXPECT_EQ(kernelNamed(text), std::nullopt) << text;
}

TEST(AvailableKernels, StartWithTheScalarLanesAndEndWithTheWidest) {
    const std::vector<Kernel> available = availableKernels();
    // Stops here on an empty list, since front() and back() need an element.
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), Kernel::Scalar);
    EXPECT_EQ(widestKernel(), available.back());
    // Strictly ascending enum order also rules out duplicates.
    for (std::size_t k = 1; k < available.size(); ++k)
        EXPECT_LT(available[k - 1], available[k]);
}

TEST(LaneKernel, RefusesAKernelThisProcessorCannotRun) {
    const std::vector<Kernel> available = availableKernels();
    for (Kernel kernel : kKernels) {
        const bool runs = std::find(available.begin(), available.end(), kernel) != available.end();
        if (runs)
            EXPECT_NE(laneKernel(kernel), nullptr) << kernelName(kernel);
        else
            EXPECT_THROW(laneKernel(kernel), std::invalid_argument) << kernelName(kernel);
    }
}
