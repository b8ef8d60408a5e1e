/*
 * Estimates the memory still to be had as the smaller of what the system offers and what the
 * address-space limit leaves. Each side answers INT64_MAX when it knows no bound, so the minimum
 * then falls to the other.
 */
#include "platform/available_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fractal {

namespace {

// A "Name:   1234 kB" line of a /proc file, in bytes; -1 when absent.
std::int64_t procKilobytes(const char* file, const std::string& name) {
    std::ifstream text(file);
    // The colon keeps a longer name with the same beginning from matching. For 1234 kB the result
    // is 1263616.
    const std::string key = name + ":";
    for (std::string line; std::getline(text, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::strtoll(line.c_str() + key.size(), nullptr, 10) * 1024;
    return -1;
}

std::int64_t systemMemory() {
    if (const std::int64_t available = procKilobytes("/proc/meminfo", "MemAvailable");
        available >= 0)
        return available;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : INT64_MAX;
}

std::int64_t addressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT64_MAX;
    // Capped while still unsigned, as a larger limit would not fit the signed type.
    const auto most =
        static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(INT64_MAX)));
    // An unreadable VmSize, -1, counts as nothing mapped, and a process already past its limit
    // gets 0.
    return std::max<std::int64_t>(
        0, most - std::max<std::int64_t>(0, procKilobytes("/proc/self/status", "VmSize")));
}

} // namespace

std::int64_t availableMemory() {
    return std::min(systemMemory(), addressSpaceLeft());
}

} // namespace fractal
