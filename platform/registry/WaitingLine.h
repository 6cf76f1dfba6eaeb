#pragma once
// Turns at a hive, beside SQLite's own locks. SQLite's waiters look for the lock again and
// again, so a process that writes one value after another takes it back the moment it lets it
// go, and the others can wait for all of its writes. A process that has waited a while says so
// with a shared flock on the hive's folder; a writer about to take the lock again first gives
// such waiters a few milliseconds, in which one of them takes it. The flock writes nothing, and
// where it cannot be had nobody waits for it: it makes turns fairer, never a call wrong.
#include <string>

namespace crvxreg {

class WaitingLine
{
public:
    explicit WaitingLine(const std::string& sFolder);
    ~WaitingLine();
    WaitingLine(const WaitingLine&) = delete;
    WaitingLine& operator=(const WaitingLine&) = delete;

    // From the busy wait, once this process has waited long enough to ask for its turn.
    void Waiting();
    // The lock was had, or given up.
    void DoneWaiting();
    // Before taking the write lock.
    void LetWaitersIn();

private:
    int m_fd = -1;
    bool m_bWaiting = false;
};

} // namespace crvxreg
