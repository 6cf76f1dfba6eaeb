#include "cli/StopSignal.h"

#include <atomic>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

alignas(std::atomic_ref<int32_t>::required_alignment) int32_t g_lStop = 0;
volatile std::sig_atomic_t g_iSignal = 0;
struct sigaction g_aBefore[std::size(kSignals)];

static_assert(std::atomic_ref<int32_t>::is_always_lock_free, "the handler stores into the flag");

extern "C" void OnStopSignal(int iSignal)
{
    g_iSignal = iSignal;
    std::atomic_ref<int32_t>(g_lStop).store(1, std::memory_order_relaxed);
}

} // namespace

StopSignal::StopSignal()
{
    g_lStop = 0;
    g_iSignal = 0;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a password read on the terminal returns at once. SA_RESETHAND: a second
    // Ctrl+C is not held up by a call that does not notice the first.
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &g_aBefore[i]);
}

StopSignal::~StopSignal()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_aBefore[i], nullptr);
}

int32_t* StopSignal::Flag()
{
    return &g_lStop;
}

bool StopSignal::Stopped()
{
    return std::atomic_ref<int32_t>(g_lStop).load(std::memory_order_relaxed) != 0;
}

int StopSignal::Signal()
{
    return g_iSignal;
}
