#include "CpuCount.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace crvx {

namespace {

// cgroup v2 "cpu.max": "<quota> <period>" or "max <period>". 0 when unlimited or unknown.
unsigned CgroupQuota()
{
    FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "re");
    if (!f)
        return 0;
    char quota[32] = {};
    long long period = 0;
    int n = std::fscanf(f, "%31s %lld", quota, &period);
    std::fclose(f);
    if (n != 2 || period <= 0 || quota[0] < '0' || quota[0] > '9')
        return 0;
    long long q = std::atoll(quota);
    return static_cast<unsigned>(std::max<long long>(1, (q + period - 1) / period));
}

}  // namespace

unsigned UsableCpus()
{
    unsigned n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        n = static_cast<unsigned>(CPU_COUNT(&set));
    if (n == 0)
        n = std::max(1u, std::thread::hardware_concurrency());
    if (unsigned quota = CgroupQuota(); quota != 0)
        n = std::min(n, quota);
    return n;
}

}  // namespace crvx
