// A member's modification time as the file system takes it, and the process's umask.
#pragma once

#include <sys/stat.h>

#include <ctime>

#include "directory/CentralDirectory.h"

namespace crvx {

// The extended timestamp when present, else the DOS time as local time.
struct timespec MemberTime(const Member& m);

// Read without changing it (umask() would, for every thread of the host for a moment).
mode_t CurrentUmask();

}  // namespace crvx
