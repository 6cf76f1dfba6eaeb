// A file descriptor that closes itself, and positioned reads and writes that carry on where
// a signal broke them off.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace crvx {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& o) noexcept : m_fd(o.Release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_fd = o.Release();
        }
        return *this;
    }
    int Get() const { return m_fd; }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// One pread: the bytes read, 0 at the end of the file, -1 with errno.
ssize_t PRead(int fd, void* p, size_t n, uint64_t at);
// Reads on until n bytes, the end of the file or an error: the bytes read.
size_t PReadFull(int fd, void* p, size_t n, uint64_t at);
// Writes on until all n bytes are written or a write fails: the bytes written; short of n,
// error holds errno (EIO when a write made no progress).
size_t PWriteAll(int fd, const void* p, size_t n, uint64_t at, int& error);

}  // namespace crvx
