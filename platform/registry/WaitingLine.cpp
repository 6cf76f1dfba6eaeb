#include "platform/registry/WaitingLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace crvxreg {

namespace {

// Long enough for one waiter that asked for its turn to look again and take the lock (it looks
// every millisecond or so), short enough that the writer and the lock are not idle for long.
constexpr auto kLetInAtMost = std::chrono::milliseconds(5);
constexpr auto kLookEvery = std::chrono::milliseconds(1);

} // namespace

WaitingLine::WaitingLine(const std::string& sFolder)
    : m_fd(::open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

WaitingLine::~WaitingLine()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WaitingLine::Waiting()
{
    if (m_fd >= 0 && !m_bWaiting)
        m_bWaiting = ::flock(m_fd, LOCK_SH | LOCK_NB) == 0;
}

void WaitingLine::DoneWaiting()
{
    if (m_bWaiting)
        ::flock(m_fd, LOCK_UN);
    m_bWaiting = false;
}

void WaitingLine::LetWaitersIn()
{
    if (m_fd < 0)
        return;
    // Our own flag goes first: taking the exclusive flock over it would drop it anyway.
    DoneWaiting();
    const auto tEnd = std::chrono::steady_clock::now() + kLetInAtMost;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= tEnd)
            return;
        std::this_thread::sleep_for(kLookEvery);
    }
    ::flock(m_fd, LOCK_UN);
}

} // namespace crvxreg
