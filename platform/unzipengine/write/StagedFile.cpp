#include "write/StagedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include "system/AllocationFaults.h"

namespace crvx {

namespace {

// Linking a descriptor by AT_EMPTY_PATH needs a privilege most users lack; once refused,
// the /proc/self/fd path is used from then on.
std::atomic<bool> g_emptyPathRefused{false};

int LinkDescriptor(int fd, int dirFd, const char* sName)
{
    if (!g_emptyPathRefused.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", dirFd, sName, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return errno;
        g_emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, path, dirFd, sName, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

constexpr int kNameAttempts = 16;

}  // namespace

std::string RandomStagingName()
{
    uint64_t bits = 0;
    for (size_t got = 0; got < sizeof bits;) {
        ssize_t n = getrandom(reinterpret_cast<char*>(&bits) + got, sizeof bits - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (errno != EINTR)
            break;  // no entropy source: the exclusive create still keeps it safe
    }
    static std::atomic<uint64_t> counter{0};
    bits ^= counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
    char name[32];
    std::snprintf(name, sizeof name, ".crvxzip-%016llx", static_cast<unsigned long long>(bits));
    return name;
}

StagedFile::StagedFile(StagedFile&& o) noexcept
    : m_fd(std::move(o.m_fd)), m_dir(o.m_dir), m_name(std::move(o.m_name))
{
    o.m_name.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& o) noexcept
{
    if (this != &o) {
        Discard();
        m_fd = std::move(o.m_fd);
        m_dir = o.m_dir;
        m_name = std::move(o.m_name);
        o.m_name.clear();
    }
    return *this;
}

bool StagedFile::Create(int dirFd, bool bUnnamed, mode_t mode, StagingSweep* sweep)
{
    Discard();
    if (faults::AllocationFails(faults::Site::Staging))
        throw std::bad_alloc();
    m_dir = dirFd;
    // Read and write: large members may be written through a mapping.
    if (bUnnamed) {
        m_fd.Reset(openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (m_fd.Get() >= 0)
            return true;
        // Only a file system (or kernel) without unnamed files falls back.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
    }
    if (sweep)
        sweep->Once(dirFd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = RandomStagingName();
        m_fd.Reset(openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (m_fd.Get() >= 0) {
            // Held until the descriptor closes (with the process at the latest). Where the file
            // system keeps no locks the file is never swept: a sweep needs the lock too.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            fcntl(m_fd.Get(), F_OFD_SETLK, &lock);
            m_name = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int StagedFile::Commit(const char* sName, bool bReplace)
{
    int error = 0;
    if (!m_name.empty()) {
        if (renameat2(m_dir, m_name.c_str(), m_dir, sName, bReplace ? 0 : RENAME_NOREPLACE) != 0)
            error = errno;
        else
            m_name.clear();
    } else if (!bReplace) {
        error = LinkDescriptor(m_fd.Get(), m_dir, sName);
    } else {
        // Linked under a random name, then renamed over the old file in one step: the old
        // one stays whole until the new one is complete.
        error = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
            std::string name = RandomStagingName();
            error = LinkDescriptor(m_fd.Get(), m_dir, name.c_str());
            if (error == 0 && renameat(m_dir, name.c_str(), m_dir, sName) != 0) {
                error = errno;
                unlinkat(m_dir, name.c_str(), 0);
            }
        }
    }
    if (error == 0 && close(m_fd.Release()) != 0) {
        // A late write error: the named file is not the member, take the name back.
        error = errno;
        unlinkat(m_dir, sName, 0);
    }
    if (error != EEXIST)
        Discard();
    return error;
}

void StagedFile::Discard()
{
    if (!m_name.empty() && m_dir >= 0)
        unlinkat(m_dir, m_name.c_str(), 0);
    m_name.clear();
    m_fd.Reset();
}

int PlaceSymlink(int dirFd, const char* sName, const std::string& sTarget, bool bReplace)
{
    if (!bReplace)
        return symlinkat(sTarget.c_str(), dirFd, sName) == 0 ? 0 : errno;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = RandomStagingName();
        if (symlinkat(sTarget.c_str(), dirFd, name.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        if (renameat(dirFd, name.c_str(), dirFd, sName) != 0) {
            int error = errno;
            unlinkat(dirFd, name.c_str(), 0);
            return error;
        }
        return 0;
    }
    return EEXIST;
}

}  // namespace crvx
