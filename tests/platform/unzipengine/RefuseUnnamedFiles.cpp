// openat as a file system without unnamed files (O_TMPFILE) answers it, while a test asks:
// defined in the test program, it stands in for the C library's for the engine linked in.
#undef _FORTIFY_SOURCE
#include "RefuseUnnamedFiles.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace {
std::atomic<bool> g_refuse{false};
}

void RefuseUnnamedFiles(bool bRefuse) { g_refuse = bRefuse; }

extern "C" int openat(int dirFd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if ((flags & O_CREAT) || unnamed) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    if (unnamed && g_refuse) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(syscall(SYS_openat, dirFd, path, flags, mode));
}
