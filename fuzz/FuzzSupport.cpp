#include "fuzz/FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace corvexfuzz {

MemoryFile::MemoryFile(const uint8_t* data, size_t size)
{
    m_fd = memfd_create("fuzz.zip", MFD_CLOEXEC);
    if (m_fd < 0)
        return;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(m_fd, data + done, size - done);
        if (n <= 0) {
            close(m_fd);
            m_fd = -1;
            return;
        }
        done += static_cast<size_t>(n);
    }
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

void Broken(const std::string& what)
{
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

}  // namespace corvexfuzz
