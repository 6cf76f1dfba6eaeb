// How many threads the extraction of one call may use: the CPUs this process may run on
// (its affinity mask), cut by a CPU quota of its cgroup, never the machine's whole count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace crvx {

// At least 1.
unsigned UsableCpus();

// Whole CPUs a quota grants, rounded up; 0 when there is no limit (quota <= 0 or period <= 0).
unsigned CpusFromQuota(long long lQuota, long long lPeriod);
// The same from the text of a cgroup v2 cpu.max file ("max 100000", "150000 100000").
unsigned CpusFromCpuMax(std::string_view sText);
// The tightest quota on the way from this process's cgroup up to the root, read from the
// text of /proc/self/cgroup and the cgroup file systems mounted at sRoot (v2 cpu.max, or
// v1 cpu.cfs_quota_us over cpu.cfs_period_us). 0 when none limits it.
unsigned CgroupCpuLimit(std::string_view sProcSelfCgroup, const std::string& sRoot);

}  // namespace crvx
