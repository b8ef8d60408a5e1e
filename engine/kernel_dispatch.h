#pragma once

// The one place that chooses the lane kernel: what the processor and the build can run, and the
// kernel a pass takes.
#include "engine/lane_loop.h"

#include <optional>
#include <string_view>
#include <vector>

namespace fractal {

// The lane kernels: the scalar lanes (the x87 unit, or the portable arithmetic), and the vector
// lanes on each vector unit.
enum class Kernel { Scalar, Avx2, Avx512, Neon };

// Every kernel, narrowest first.
inline constexpr Kernel kKernels[] = {Kernel::Scalar, Kernel::Avx2, Kernel::Avx512, Kernel::Neon};

// Its name on the command line: "scalar", "avx2", "avx512", "neon".
std::string_view kernelName(Kernel kernel);

// The kernel of that name, none for any other text.
std::optional<Kernel> kernelNamed(std::string_view name);

// The kernels this processor and build run, in the order of kKernels: the scalar lanes first,
// always, and the widest last. AVX2 needs FMA too.
std::vector<Kernel> availableKernels();

// The last of availableKernels(): what a pass takes unless told otherwise.
Kernel widestKernel();

// The kernel's column counts. Throws std::invalid_argument for one this processor cannot run.
LaneKernel laneKernel(Kernel kernel);

} // namespace fractal
