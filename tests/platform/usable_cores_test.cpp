/*
 * Checks how many processors the program may use, given the thread's affinity and the CPU quotas
 * of its cgroups. The parts are tested from the bottom up: cpuMaxCores and cfsQuotaCores turn a
 * quota's text into a count, cpuCgroups finds the directories to look in, and cgroupCpuLimit reads
 * their files and keeps the smallest count. Those take texts or directories as arguments, so
 * made-up systems can stand in for the machine's own. The last test asks usableCores about the
 * real machine and changes this thread's affinity for a while.
 */
#include "platform/usable_cores.h"

#include "engine/worker_pool.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace fractal;

namespace {

struct QuotaCase {
    const char* name;
    const char* cpuMax;
    // Empty when the text sets no limit or can't be read as one.
    std::optional<int> cores;
};

class CpuMax : public testing::TestWithParam<QuotaCase> {};

// One system as the kernel describes it: mountInfo has the layout of /proc/self/mountinfo and
// ownCgroups that of /proc/self/cgroup. The expected directories are compared in order, from the
// process's own cgroup up to the mount point.
struct CgroupCase {
    const char* name;
    const char* mountInfo;
    const char* ownCgroups;
    std::vector<std::pair<std::string, bool>> cgroups; // directory, unified
};

class Cgroups : public testing::TestWithParam<CgroupCase> {};

// Makes the missing parent directories first, since opening a stream creates none.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

// The count is quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives 2, and 5000 /
// 100000 gives 1 rather than 0. The period is not fixed, so 400000 / 50000 gives 8.
TEST_P(CpuMax, GivesTheCpusItsQuotaBuysRoundedUp) {
    EXPECT_EQ(cpuMaxCores(GetParam().cpuMax), GetParam().cores);
}

INSTANTIATE_TEST_SUITE_P(Texts, CpuMax,
                         testing::Values(QuotaCase{"NoQuota", "max 100000\n", std::nullopt},
                                         QuotaCase{"TwoCpus", "200000 100000\n", 2},
                                         QuotaCase{"APartCpuCountsWhole", "150000 100000\n", 2},
                                         QuotaCase{"LessThanOneIsOne", "5000 100000\n", 1},
                                         QuotaCase{"ExactlyOne", "100000 100000", 1},
                                         QuotaCase{"ShortPeriod", "400000 50000\n", 8},
                                         QuotaCase{"Empty", "", std::nullopt},
                                         QuotaCase{"QuotaAlone", "200000\n", std::nullopt},
                                         QuotaCase{"NotANumber", "lots 100000\n", std::nullopt},
                                         QuotaCase{"ZeroPeriod", "200000 0\n", std::nullopt},
                                         QuotaCase{"NegativeQuota", "-1 100000\n", std::nullopt}),
                         testsupport::caseName);

// Version one keeps quota and period in separate files and writes -1 where version two writes max.
// Rounding is the same: 250000 / 100000 is 2.5 and gives 3.
TEST(CfsQuota, VersionOneGivesTheQuotaInItsOwnFiles) {
    EXPECT_EQ(cfsQuotaCores("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cfsQuotaCores("250000\n", "100000\n"), 3);
    EXPECT_EQ(cfsQuotaCores("", "100000\n"), std::nullopt);
}

TEST_P(Cgroups, AreTheOwnAndEveryAncestorInsideTheMount) {
    const CgroupCase& c = GetParam();
    std::vector<std::pair<std::string, bool>> found;
    for (const CpuCgroup& cgroup : cpuCgroups(c.mountInfo, c.ownCgroups))
        found.emplace_back(cgroup.directory, cgroup.unified);
    EXPECT_EQ(found, c.cgroups);
}

// In a mount line the fourth field is the cgroup that the mount shows as its root and the fifth is
// where it is mounted. The root is taken off the process's path before the rest is appended:
// /docker/3f2a less the root /docker/3f2a leaves the mount point alone. In the hybrid case the
// version one mount is picked by its cpu option, so cpuset is passed over, and the unified
// directory comes first though it is listed last. A blank in a path is written \040 in mountinfo.
INSTANTIATE_TEST_SUITE_P(
    Systems, Cgroups,
    testing::Values(
        CgroupCase{"UnifiedAlone",
                   "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                   "29 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 "
                   "cgroup2 rw,nsdelegate,memory_recursiveprot\n",
                   "0::/system.slice/slurmstepd.scope/job_42\n",
                   {{"/sys/fs/cgroup/system.slice/slurmstepd.scope/job_42", true},
                    {"/sys/fs/cgroup/system.slice/slurmstepd.scope", true},
                    {"/sys/fs/cgroup/system.slice", true},
                    {"/sys/fs/cgroup", true}}},
        CgroupCase{"HybridWithTheCpuControllerInVersionOne",
                   "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                   "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup "
                   "rw,cpu,cpuacct\n"
                   "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
                   "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
                   "5:cpuset:/\n4:cpu,cpuacct:/batch/task\n0::/\n",
                   {{"/sys/fs/cgroup/unified", true},
                    {"/sys/fs/cgroup/cpu,cpuacct/batch/task", false},
                    {"/sys/fs/cgroup/cpu,cpuacct/batch", false},
                    {"/sys/fs/cgroup/cpu,cpuacct", false}}},
        CgroupCase{"ContainerMountingItsOwnCgroupAsTheRoot",
                   "812 801 0:26 /docker/3f2a /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n",
                   "0::/docker/3f2a\n",
                   {{"/sys/fs/cgroup", true}}},
        CgroupCase{"AnotherNamespacesPathLeavesTheMountsRoot",
                   "812 801 0:26 /docker/3f2a /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n",
                   "0::/../other\n",
                   {{"/sys/fs/cgroup", true}}},
        CgroupCase{"ABlankInTheMountPoint",
                   "29 23 0:26 / /mnt/my\\040cgroups rw - cgroup2 cgroup2 rw\n",
                   "0::/job\n",
                   {{"/mnt/my cgroups/job", true}, {"/mnt/my cgroups", true}}},
        CgroupCase{"NoCgroupMounted", "22 1 0:21 / /proc rw - proc proc rw\n", "0::/job\n", {}}),
    testsupport::caseName);

TEST(CgroupCpuLimit, IsTheFewestCpusOfAnyQuotaOnTheWayUp) {
    // The process id keeps test processes running at the same time out of each other's files.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("usable_cores_" + std::to_string(::getpid()));
    writeText(root / "unified/job/cpu.max", "max 100000\n");
    writeText(root / "unified/cpu.max", "300000 100000\n");
    writeText(root / "v1/job/cpu.cfs_quota_us", "-1\n");
    writeText(root / "v1/job/cpu.cfs_period_us", "100000\n");
    writeText(root / "v1/cpu.cfs_quota_us", "150000\n");
    writeText(root / "v1/cpu.cfs_period_us", "100000\n");
    const std::string unified = (root / "unified").string(), v1 = (root / "v1").string();
    // The job has no quota of its own, so its parent's 300000 / 100000 decides. In the next check
    // the parent is left out and version one's 150000 / 100000 gives 2, rounded up from 1.5.
    EXPECT_EQ(cgroupCpuLimit({{unified + "/job", true}, {unified, true}}), 3);
    EXPECT_EQ(cgroupCpuLimit({{unified + "/job", true}, {v1 + "/job", false}, {v1, false}}), 2);
    EXPECT_EQ(cgroupCpuLimit({{unified + "/job", true}, {v1 + "/job", false}}), std::nullopt);
    // A directory that isn't there counts as no limit, not as an error.
    EXPECT_EQ(cgroupCpuLimit({{(root / "missing").string(), true}}), std::nullopt);
    std::filesystem::remove_all(root);
}

TEST(UsableCores, AreNoMoreThanTheAffinityAllows) {
    const int schedulable = schedulableCores();
    EXPECT_GE(usableCores(), 1);
    EXPECT_LE(usableCores(), schedulable);
    cpu_set_t before, one;
    sched_getaffinity(0, sizeof before, &before);
    CPU_ZERO(&one);
    // The processor this thread is running on is sure to be in its mask, which a fixed number such
    // as 0 need not be.
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usableCores(), 1);
    // The tests that follow in this process run on the same thread and would otherwise stay
    // confined to one processor.
    sched_setaffinity(0, sizeof before, &before);
}
