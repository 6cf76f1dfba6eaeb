#include "write/StagingSweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "system/FileDescriptor.h"

namespace crvx {

namespace {

constexpr std::string_view kPrefix = ".crvxzip-";
constexpr size_t kHexDigits = 16;
// Older than this since its last write, a staging file is no longer between being created
// and being locked.
constexpr time_t kQuietSeconds = 60;

bool LeftBehind(int dirFd, const char* name, time_t now)
{
    // Looked at before it is opened: opening a device or a FIFO may act on it.
    struct stat named {};
    if (fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return false;
    UniqueFd fd(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return false;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
        st.st_mtime > now - kQuietSeconds)
        return false;
    // The call that writes it holds a write lock: a read lock is to be had only once it is gone.
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0)
        return false;
    // Still the same file under that name.
    return fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
           named.st_ino == st.st_ino;
}

}  // namespace

bool IsStagingName(std::string_view sName)
{
    if (sName.size() != kPrefix.size() + kHexDigits || sName.substr(0, kPrefix.size()) != kPrefix)
        return false;
    for (char c : sName.substr(kPrefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

size_t StagingSweep::Sweep(int dirFd, time_t now)
{
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return 0;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return 0;
    }
    size_t removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        if (!IsStagingName(entry->d_name) || !LeftBehind(dirFd, entry->d_name, now))
            continue;
        if (unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    closedir(dir);
    return removed;
}

void StagingSweep::Once(int dirFd)
{
    struct stat st {};
    if (fstat(dirFd, &st) != 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_swept.insert({st.st_dev, st.st_ino}).second)
            return;
    }
    Sweep(dirFd, time(nullptr));
}

}  // namespace crvx
