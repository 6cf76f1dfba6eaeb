// Why a member's data could not be had, in the same words on every path that reads it.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace crvx {

inline constexpr char kCrcError[] = "CRC error: the data is damaged";

// After a read of the member's data that got nothing (got 0) or failed (got -1, errno set).
inline std::string DataReadError(ssize_t got)
{
    if (got < 0)
        return std::string("read error: ") + std::strerror(errno);
    return "the archive ends inside this member";
}

}  // namespace crvx
