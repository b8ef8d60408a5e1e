#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fractal {

// How many threads a pass starts when none are asked for: the cores the affinity mask allows
// (schedulableCores), or fewer when a cgroup's CPU quota gives the process less time than that
// (a container or a batch job's share of a machine); at least 1.
int usableCores();

// The CPUs a quota buys: ceil(quota / period). From a cgroup v2 cpu.max ("max 100000" is no
// quota, "200000 100000" two CPUs) or a v1 cpu.cfs_quota_us ("-1" is none) and cpu.cfs_period_us.
// Nothing for no quota, or a text that is not one.
std::optional<int> cpuMaxCores(std::string_view cpuMax);
std::optional<int> cfsQuotaCores(std::string_view quota, std::string_view period);

// A cgroup whose quota binds this process: its own and every ancestor up to the mount's root, as
// the hierarchy divides time among children.
struct CpuCgroup {
    std::string directory;
    bool unified; // v2: cpu.max; v1: cpu.cfs_quota_us and cpu.cfs_period_us
};

// Those cgroups, own first, from the texts of /proc/self/mountinfo and /proc/self/cgroup: the
// unified hierarchy's and the v1 cpu controller's, wherever either is mounted.
std::vector<CpuCgroup> cpuCgroups(std::string_view mountInfo, std::string_view ownCgroups);

// The fewest CPUs any of their quotas allows, read from their files; nothing without a quota.
std::optional<int> cgroupCpuLimit(const std::vector<CpuCgroup>& cgroups);

} // namespace fractal
