/*
 * UsableCpus counts the CPUs in the affinity mask, then cuts that by the quota CgroupCpuLimit
 * finds. The v2 line of the cgroup text, and those naming the cpu controller, are turned into
 * directories below the mounts and walked from the process's group up to the root; the smallest
 * quota met wins. Throughout, 0 stands for no limit, and a quota file that cannot be opened or
 * parsed counts as that.
 */
#include "system/WorkerCount.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace crvx {

namespace {

bool ReadSmallFile(const std::string& sPath, std::string& sOut)
{
    std::ifstream in(sPath);
    if (!in)
        return false;
    // Files under /proc report a size of zero, so the text is read to its end and not by size.
    std::ostringstream text;
    text << in.rdbuf();
    sOut = text.str();
    return true;
}

bool ParseNumber(std::string_view s, long long& value)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.remove_suffix(1);
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number has to fill the text: "max" and "12x" are refused, while a v1 quota of "-1"
    // parses and is taken as no limit by CpusFromQuota.
    return error == std::errc() && end == s.data() + s.size();
}

unsigned Tighter(unsigned a, unsigned b)
{
    // 0 is no limit, not the smallest one: a plain min of 0 and 3 would lose the 3.
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return std::min(a, b);
}

// The cgroup path and every ancestor, deepest first ("/a/b", "/a", "").
std::vector<std::string> PathAndAncestors(std::string_view sPath)
{
    std::vector<std::string> out;
    std::string path(sPath);
    // "/" shrinks to "", which still gives one entry, the mount's own directory.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    for (;;) {
        out.push_back(path);
        size_t slash = path.rfind('/');
        if (slash == std::string::npos || path.empty())
            break;
        path.resize(slash);
    }
    return out;
}

unsigned LimitAlong(const std::string& sMount, std::string_view sPath, bool bV2)
{
    unsigned limit = 0;
    // A parent's quota binds its children too, so a group with none of its own may still be
    // limited from above.
    for (const std::string& path : PathAndAncestors(sPath)) {
        std::string text;
        if (bV2) {
            if (ReadSmallFile(sMount + path + "/cpu.max", text))
                limit = Tighter(limit, CpusFromCpuMax(text));
            continue;
        }
        std::string period;
        long long q = 0, p = 0;
        if (ReadSmallFile(sMount + path + "/cpu.cfs_quota_us", text) &&
            ReadSmallFile(sMount + path + "/cpu.cfs_period_us", period) && ParseNumber(text, q) &&
            ParseNumber(period, p))
            limit = Tighter(limit, CpusFromQuota(q, p));
    }
    return limit;
}

}  // namespace

unsigned CpusFromQuota(long long lQuota, long long lPeriod)
{
    if (lQuota <= 0 || lPeriod <= 0)
        return 0;
    // 150000 over 100000 gives 249999 / 100000 = 2; 50000 over 100000 gives 1.
    return static_cast<unsigned>(std::max<long long>(1, (lQuota + lPeriod - 1) / lPeriod));
}

unsigned CpusFromCpuMax(std::string_view sText)
{
    size_t space = sText.find(' ');
    if (space == std::string_view::npos)
        return 0;
    long long quota = 0, period = 0;
    if (!ParseNumber(sText.substr(0, space), quota) || !ParseNumber(sText.substr(space + 1), period))
        return 0;  // "max" or unreadable: no limit
    return CpusFromQuota(quota, period);
}

unsigned CgroupCpuLimit(std::string_view sProcSelfCgroup, const std::string& sRoot)
{
    unsigned limit = 0;
    while (!sProcSelfCgroup.empty()) {
        size_t end = sProcSelfCgroup.find('\n');
        std::string_view line = sProcSelfCgroup.substr(0, end);
        sProcSelfCgroup = end == std::string_view::npos ? std::string_view() : sProcSelfCgroup.substr(end + 1);
        // hierarchy-id:controllers:path
        size_t first = line.find(':');
        size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string_view path = line.substr(second + 1);
        // The v2 hierarchy has a line such as "0::/a/b". It is looked for at the root and, where
        // v1 and v2 are mounted side by side, under /unified.
        if (line.substr(0, first) == "0" && controllers.empty()) {
            limit = Tighter(limit, LimitAlong(sRoot, path, true));
            limit = Tighter(limit, LimitAlong(sRoot + "/unified", path, true));
            continue;
        }
        bool cpu = false;
        for (size_t at = 0; at <= controllers.size();) {
            size_t comma = controllers.find(',', at);
            if (comma == std::string_view::npos)
                comma = controllers.size();
            // Whole names are compared, so cpuset or cpuacct alone does not count as cpu.
            cpu = cpu || controllers.substr(at, comma - at) == "cpu";
            at = comma + 1;
        }
        if (!cpu)
            continue;
        // Mounted as cpu, or together with cpuacct under either order of names.
        for (const char* mount : {"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"})
            limit = Tighter(limit, LimitAlong(sRoot + mount, path, false));
    }
    return limit;
}

unsigned UsableCpus()
{
    unsigned cpus = 0;
    // The kernel answers EINVAL when the mask is smaller than its own, so the size doubles from
    // 1024 up to 65536 CPUs.
    for (size_t size = 1024; size <= 1u << 16 && cpus == 0; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        if (sched_getaffinity(0, bytes, set) == 0)
            cpus = static_cast<unsigned>(CPU_COUNT_S(bytes, set));
        CPU_FREE(set);
        if (cpus == 0 && errno != EINVAL)
            break;
    }
    if (cpus == 0)
        cpus = 1;
    std::string self;
    if (ReadSmallFile("/proc/self/cgroup", self))
        if (unsigned quota = CgroupCpuLimit(self, "/sys/fs/cgroup"); quota != 0)
            cpus = std::min(cpus, quota);
    return cpus;
}

}  // namespace crvx
