/*
 * Makes allocations at chosen sites fail on demand. Each site has two counters, successes to let
 * through and failures still to come, and AllocationFails uses up the first before it touches the
 * second. LibraryAlloc turns a failure into a null pointer and BeforeThreadStart into an
 * exception. The counters belong to the whole process, not to one thread.
 */
#include "system/AllocationFaults.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace crvx::faults {

namespace {

// Failures still to come, by site (negative: every allocation), and the successes before them.
std::atomic<int> g_armed[static_cast<unsigned>(Site::Count)];
std::atomic<int> g_spared[static_cast<unsigned>(Site::Count)];
// Whether any site is armed, so that the common path reads one word.
std::atomic<bool> g_any{false};

}  // namespace

bool AllocationFails(Site site)
{
    if (!g_any.load(std::memory_order_relaxed))
        return false;
    std::atomic<int>& spared = g_spared[static_cast<unsigned>(site)];
    // A failed exchange reloads k, so two threads cannot spend the same success. With after = 2
    // and count = 1, two checks return false, the third true, the fourth false.
    for (int k = spared.load(std::memory_order_relaxed); k > 0;)
        if (spared.compare_exchange_weak(k, k - 1, std::memory_order_relaxed))
            return false;
    std::atomic<int>& left = g_armed[static_cast<unsigned>(site)];
    int n = left.load(std::memory_order_relaxed);
    while (n != 0) {
        // A negative count is not counted down, so it lasts until disarmed.
        if (n < 0)
            return true;
        if (left.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void FailAllocations(Site site, int count, int after)
{
    g_spared[static_cast<unsigned>(site)].store(after, std::memory_order_relaxed);
    g_armed[static_cast<unsigned>(site)].store(count, std::memory_order_relaxed);
    g_any.store(true, std::memory_order_relaxed);
}

void DisarmAllocationFailures()
{
    for (auto& site : g_armed)
        site.store(0, std::memory_order_relaxed);
    for (auto& site : g_spared)
        site.store(0, std::memory_order_relaxed);
    g_any.store(false, std::memory_order_relaxed);
}

void BeforeThreadStart()
{
    if (AllocationFails(Site::Threads))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

void* LibraryAlloc(Site site, size_t count, size_t size)
{
    // Dividing first keeps count * size from wrapping to a small block; size 0 is tested before it
    // could be a divisor.
    if (AllocationFails(site) || (size != 0 && count > SIZE_MAX / size))
        return nullptr;
    return std::malloc(count * size);
}

void LibraryFree(void* p) { std::free(p); }

}  // namespace crvx::faults
