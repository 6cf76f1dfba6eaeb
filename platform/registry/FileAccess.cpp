#include "platform/registry/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace crvxreg {

namespace {

bool InGroup(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

bool BitsAllowWrite(const struct stat& st)
{
    const uid_t uid = geteuid();
    if (uid == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (uid == st.st_uid)
        return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid))
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

bool MayWrite(const std::string& sPath, bool bFolder)
{
    struct stat st {};
    if (stat(sPath.c_str(), &st) != 0)
        return false;
    if (bFolder != S_ISDIR(st.st_mode))
        return false;
    // access() as well, for read-only mounts and access lists.
    const int mode = bFolder ? (W_OK | X_OK) : W_OK;
    return BitsAllowWrite(st) && faccessat(AT_FDCWD, sPath.c_str(), mode, AT_EACCESS) == 0;
}

} // namespace

bool PathExists(const std::string& sPath)
{
    struct stat st {};
    return stat(sPath.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& sPath)
{
    struct stat st {};
    return ::lstat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MayWriteFile(const std::string& sPath)
{
    return MayWrite(sPath, false);
}

bool MayWriteFolder(const std::string& sPath)
{
    return MayWrite(sPath, true);
}

} // namespace crvxreg
