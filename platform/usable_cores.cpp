/*
 * Works out how many threads a pass may start from the affinity mask and the cgroup CPU quotas
 * that Linux shows as text files. usableCores reads the mount table and this process's cgroup
 * list, cpuCgroups joins the two into directories, and cgroupCpuLimit reads the quota files there
 * and keeps the smallest result. The parsing works on text alone and only fileText opens files.
 * Text that cannot be read or parsed counts as no quota, so the answer then falls back to the
 * schedulable cores.
 */
#include "platform/usable_cores.h"

#include "engine/worker_pool.h"
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>

namespace fractal {

namespace {

// The kernel's files end in a newline, which positive would refuse as text left over after the
// number.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The whole text must be one number above 0 that fits 64 bits, so "max", "-1", "0" and "5x" all
// give nothing.
std::optional<std::int64_t> positive(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

std::optional<int> quotaCores(std::string_view quota, std::string_view period) {
    const std::optional<std::int64_t> q = positive(trimmed(quota)), p = positive(trimmed(period));
    if (!q || !p)
        return std::nullopt;
    // Rounds up without adding to the quota first, which could overflow: 150000 / 100000 is 1 with
    // a remainder, so 2; 200000 / 100000 is exactly 2. Both are at least 1, so the result is too.
    const std::int64_t cores = *q / *p + (*q % *p != 0);
    return static_cast<int>(std::min<std::int64_t>(cores, std::numeric_limits<int>::max()));
}

// Compares whole items, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
bool names(std::string_view list, std::string_view name) {
    const std::vector<std::string_view> items = split(list, ',');
    return std::find(items.begin(), items.end(), name) != items.end();
}

// Mountinfo writes a blank, a tab, a newline and a backslash in a path as \ and three octal
// digits.
std::string unescaped(std::string_view path) {
    std::string result;
    for (std::size_t k = 0; k < path.size(); ++k) {
        if (path[k] == '\\' && k + 3 < path.size()) {
            int code = 0;
            const auto [end, error] =
                std::from_chars(path.data() + k + 1, path.data() + k + 4, code, 8);
            // Only three octal digits make an escape: \040 is 32, a blank. Otherwise the backslash
            // is copied as it stands.
            if (error == std::errc() && end == path.data() + k + 4) {
                result += static_cast<char>(code);
                k += 3;
                continue;
            }
        }
        result += path[k];
    }
    return result;
}

struct Mount {
    std::string root; // the part of the hierarchy mounted there
    std::string point;
};

// The first mount of the unified hierarchy, or of the v1 one that holds the cpu controller.
std::optional<Mount> cgroupMount(std::string_view mountInfo, bool unified) {
    for (std::string_view line : split(mountInfo, '\n')) {
        const std::vector<std::string_view> fields = split(line, ' ');
        // A varying number of optional fields precedes the "-", so what follows is counted from
        // it: the type, the source, then the options, which name a v1 controller. Without a dash
        // the distance is 0 and the line is skipped, as is an empty one.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || std::distance(dash, fields.end()) < 4)
            continue;
        const bool found =
            unified ? dash[1] == "cgroup2" : dash[1] == "cgroup" && names(dash[3], "cpu");
        if (found)
            return Mount{unescaped(fields[3]), unescaped(fields[4])};
    }
    return std::nullopt;
}

// This process's path in that hierarchy: "0::/path" for the unified one, "N:cpu,...:/path" else.
std::optional<std::string> ownPath(std::string_view ownCgroups, bool unified) {
    for (std::string_view line : split(ownCgroups, '\n')) {
        // Without a first colon, first + 1 wraps to 0 and the second search fails too, so the line
        // is skipped.
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        if (unified ? line.substr(0, first) == "0" && controllers.empty()
                    : names(controllers, "cpu"))
            return std::string(line.substr(second + 1));
    }
    return std::nullopt;
}

// The directories of path and its ancestors inside the mount, own first. A path outside the
// mount's root (another namespace's) leaves the mount's root alone.
void addCgroups(const Mount& mount, std::string path, bool unified,
                std::vector<CpuCgroup>& cgroups) {
    const std::string& root = mount.root;
    if (root != "/") {
        // The next character must end the name: under the root "/a/x", "/a/x/job" becomes "/job",
        // but "/a/xy" is outside.
        const bool inside =
            path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
        path = inside ? path.substr(root.size()) : std::string();
    }
    // Turns "/" into the empty path, so the mount point is listed once.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // For "/a/b" this lists the mount point with /a/b, with /a, then alone.
    for (;;) {
        cgroups.push_back({mount.point + path, unified});
        if (path.empty())
            return;
        path.erase(path.rfind('/'));
    }
}

std::optional<std::string> fileText(const std::string& name) {
    std::ifstream file(name);
    if (!file)
        return std::nullopt;
    // Read to the end of the stream, since files in /proc report a size of 0.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<int> cpuMaxCores(std::string_view cpuMax) {
    const std::vector<std::string_view> fields = split(trimmed(cpuMax), ' ');
    if (fields.size() != 2)
        return std::nullopt;
    return quotaCores(fields[0], fields[1]);
}

std::optional<int> cfsQuotaCores(std::string_view quota, std::string_view period) {
    return quotaCores(quota, period);
}

std::vector<CpuCgroup> cpuCgroups(std::string_view mountInfo, std::string_view ownCgroups) {
    std::vector<CpuCgroup> cgroups;
    for (bool unified : {true, false}) {
        const std::optional<Mount> mount = cgroupMount(mountInfo, unified);
        const std::optional<std::string> path = ownPath(ownCgroups, unified);
        if (mount && path)
            addCgroups(*mount, *path, unified, cgroups);
    }
    return cgroups;
}

std::optional<int> cgroupCpuLimit(const std::vector<CpuCgroup>& cgroups) {
    std::optional<int> fewest;
    for (const CpuCgroup& cgroup : cgroups) {
        std::optional<int> cores;
        if (cgroup.unified) {
            if (const auto cpuMax = fileText(cgroup.directory + "/cpu.max"))
                cores = cpuMaxCores(*cpuMax);
        } else {
            const auto quota = fileText(cgroup.directory + "/cpu.cfs_quota_us");
            const auto period = fileText(cgroup.directory + "/cpu.cfs_period_us");
            if (quota && period)
                cores = cfsQuotaCores(*quota, *period);
        }
        // A process is held by the tightest of its ancestors' quotas, so a wider one further up
        // changes nothing.
        if (cores && (!fewest || *cores < *fewest))
            fewest = cores;
    }
    return fewest;
}

int usableCores() {
    const int schedulable = schedulableCores();
    const auto mountInfo = fileText("/proc/self/mountinfo");
    const auto ownCgroups = fileText("/proc/self/cgroup");
    if (!mountInfo || !ownCgroups)
        return schedulable;
    const std::optional<int> limit = cgroupCpuLimit(cpuCgroups(*mountInfo, *ownCgroups));
    return std::max(1, std::min(schedulable, limit.value_or(schedulable)));
}

} // namespace fractal
