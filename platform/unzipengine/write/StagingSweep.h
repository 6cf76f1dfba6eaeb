// Staging files that a call killed mid-way left behind where the file system has no unnamed
// files (O_TMPFILE). A live call holds a lock on each of its named staging files (see
// StagedFile); a later call that stages into a folder removes, once per folder, the files
// there that carry a staging name, are regular files of this user with no other name, were
// not written to for a minute (the moment between creating one and locking it), and whose
// lock it can take: no process has them open any more. Anything else is left alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace crvx {

// Exactly the names RandomStagingName makes: ".crvxzip-" and 16 lower-case hex digits.
bool IsStagingName(std::string_view sName);

class StagingSweep {
public:
    // Sweeps the folder dirFd unless this object swept it already. Any thread.
    void Once(int dirFd);
    // Sweeps dirFd now, judging ages against now: the number of files removed.
    static size_t Sweep(int dirFd, time_t now);

private:
    std::mutex m_mutex;
    std::set<std::pair<dev_t, ino_t>> m_swept;
};

}  // namespace crvx
