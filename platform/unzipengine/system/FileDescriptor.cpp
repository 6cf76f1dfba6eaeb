/*
 * Closes descriptors and repeats positioned reads and writes that a signal interrupted. Offsets
 * are passed in, so the descriptor's own position is neither used nor moved, and PReadFull and
 * PWriteAll also loop over short transfers.
 */
#include "system/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace crvx {

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = fd;
}

ssize_t PRead(int fd, void* p, size_t n, uint64_t at)
{
    ssize_t got;
    do
        got = pread(fd, p, n, static_cast<off_t>(at));
    while (got < 0 && errno == EINTR);
    return got;
}

size_t PReadFull(int fd, void* p, size_t n, uint64_t at)
{
    auto* bytes = static_cast<char*>(p);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = PRead(fd, bytes + done, n - done, at + done);
        // End of file and an error both stop here; the short count alone does not tell them apart.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t PWriteAll(int fd, const void* p, size_t n, uint64_t at, int& error)
{
    const auto* bytes = static_cast<const char*>(p);
    size_t done = 0;
    while (done < n) {
        const ssize_t wrote = pwrite(fd, bytes + done, n - done, static_cast<off_t>(at + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A pwrite that returns 0 sets no errno, hence EIO.
            error = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    return done;
}

}  // namespace crvx
