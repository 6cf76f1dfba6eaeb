// How many CPUs this process may really use: its affinity mask, cut by a cgroup CPU quota.
#pragma once

namespace crvx {

// At least 1.
unsigned UsableCpus();

}  // namespace crvx
