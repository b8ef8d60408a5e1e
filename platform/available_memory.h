#pragma once

#include <cstdint>

namespace fractal {

// The bytes a job may still take: the memory the system says is available without swapping
// (MemAvailable, else the physical memory), or less under an address-space limit (ulimit -v),
// less what this process maps already. INT64_MAX when neither can be learnt.
std::int64_t availableMemory();

} // namespace fractal
