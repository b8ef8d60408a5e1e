/*
 * Turns a kernel choice into the function that counts a block's columns, and refuses a kernel the
 * processor cannot run. One list of runnable kernels, built on first use, drives both the default
 * choice and the refusal. A kernel that processorRuns accepts also needs its own case in
 * laneKernel under the same architecture guard; without one it would quietly get the scalar lanes.
 */
#include "engine/kernel_dispatch.h"

#include "engine/scalar_lanes.h"
#include "engine/vector_lanes.h"
#if defined(__x86_64__)
#include "engine/avx2_unit.h"
#include "engine/avx512_unit.h"
#elif defined(__aarch64__)
#include "engine/neon_unit.h"
#endif

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fractal {

namespace {

bool processorRuns(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return true;
#if defined(__x86_64__)
    case Kernel::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case Kernel::Avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#elif defined(__aarch64__)
    case Kernel::Neon:
        return true;
#endif
    // Kernels of another architecture have no case in this build and end here, so on ARM avx2 is a
    // known name but not available.
    default:
        return false;
    }
}

// The vector lanes of a unit, compiled for its instruction set.
template <typename U>
bool columnCountsOn(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                    std::stop_token stop) {
    // The unit argument serves only for its type, which picks the instantiation; going through
    // U::run lets the unit wrap the whole loop, as NeonUnit does with its flattened run.
    return U::run([&](auto unit) {
        return countVectorColumns<decltype(unit)>(in, block, detectCycles, stop);
    });
}

} // namespace

std::string_view kernelName(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    case Kernel::Neon:
        return "neon";
    }
    return "";
}

std::optional<Kernel> kernelNamed(std::string_view name) {
    for (Kernel kernel : kKernels) {
        if (kernelName(kernel) == name)
            return kernel;
    }
    return std::nullopt;
}

std::vector<Kernel> availableKernels() {
    // Initialized once, even when several threads make the first call; callers get copies.
    static const std::vector<Kernel> available = [] {
        std::vector<Kernel> kernels;
        std::copy_if(std::begin(kKernels), std::end(kKernels), std::back_inserter(kernels),
                     processorRuns);
        return kernels;
    }();
    return available;
}

Kernel widestKernel() {
    // Never empty, since processorRuns accepts Scalar unconditionally.
    return availableKernels().back();
}

LaneKernel laneKernel(Kernel kernel) {
    const std::vector<Kernel> available = availableKernels();
    if (std::find(available.begin(), available.end(), kernel) == available.end())
        throw std::invalid_argument("this processor cannot run the " +
                                    std::string(kernelName(kernel)) + " kernel");
    switch (kernel) {
#if defined(__x86_64__)
    case Kernel::Avx2:
        return columnCountsOn<Avx2Unit>;
    case Kernel::Avx512:
        return columnCountsOn<Avx512Unit>;
#elif defined(__aarch64__)
    case Kernel::Neon:
        return columnCountsOn<NeonUnit>;
#endif
    // Only Scalar gets here, as the check above has thrown for kernels without a case.
    default:
        return columnCountsScalar;
    }
}

} // namespace fractal
