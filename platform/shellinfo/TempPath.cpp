// GetTempPathA: a temporary folder that belongs to the user alone, so that files made in it
// under fixed names cannot be planted, read or redirected by anyone else.
#include "platform/shellinfo/LastErrorCodes.h"
#include "platform/shellinfo/ShellInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor closed on every path.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A parent in which nobody else can swap our folder: the user's own and writable by no one
// else, or sticky like /tmp.
bool IsSafeParent(const std::string& sPath)
{
    struct stat st;
    if (sPath.empty() || sPath[0] != '/' || ::stat(sPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const bool bOthersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return (st.st_uid == ::geteuid() && !bOthersWrite) || (st.st_mode & S_ISVTX) != 0;
}

// Makes sure sFolder is a real folder (not a link) owned by the user with mode 0700.
DWORD PrepareFolder(const std::string& sFolder)
{
    if (::mkdir(sFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return shellinfo::kErrorPathNotFound;
    const Fd fd(::open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)
        || st.st_uid != ::geteuid())
        return shellinfo::kErrorAccessDenied;
    // Our own folder made under a loose umask, or loosened later: close it again.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
        return shellinfo::kErrorAccessDenied;
    return 0;
}

} // namespace

DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer)
{
    const char* pRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string sFolder;
    if (pRuntime && IsSafeParent(pRuntime)) {
        sFolder = pRuntime;
        while (!sFolder.empty() && sFolder.back() == '/')
            sFolder.pop_back();
        sFolder += "/corvex";
    } else {
        sFolder = "/tmp/corvex-" + std::to_string(::geteuid());
    }
    if (const DWORD dwError = PrepareFolder(sFolder)) {
        SetLastError(dwError);
        return 0;
    }
    sFolder += '/';
    const DWORD lLength = static_cast<DWORD>(sFolder.size());
    if (!lpBuffer || nBufferLength <= lLength)
        return lLength + 1;
    std::memcpy(lpBuffer, sFolder.c_str(), lLength + 1);
    return lLength;
}
