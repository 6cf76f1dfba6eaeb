/*
 * Hands out parts of a fixed byte total and blocks a caller until its part fits. Reserve books the
 * bytes in m_used and returns a Reservation, which gives them back through Release. A Reservation
 * points to its budget, so the budget must outlive it.
 */
#include "system/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>

namespace crvx {

uint64_t MemoryBudget::ForThisMachine()
{
    constexpr uint64_t kLeast = 256ull << 20;
    // Enough for the largest dictionary a member may ask for, with the decoder's own state.
    constexpr uint64_t kMost = (1ull << 30) + (128ull << 20);
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kLeast;
    // 2 GiB of memory gives 512 MiB; 16 GiB would give 4 GiB and is cut to 1152 MiB.
    return std::clamp<uint64_t>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 4, kLeast, kMost);
}

MemoryBudget::Reservation::~Reservation()
{
    if (m_budget)
        m_budget->Release(m_bytes);
}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& o) noexcept
{
    if (this != &o) {
        if (m_budget)
            m_budget->Release(m_bytes);
        m_budget = o.m_budget;
        m_bytes = o.m_bytes;
        o.m_budget = nullptr;
    }
    return *this;
}

MemoryBudget::Reservation MemoryBudget::Reserve(uint64_t lBytes)
{
    if (lBytes == 0)
        return {};
    // Uncapped, a request above the total would wait forever.
    lBytes = std::min(lBytes, m_total);
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_total - m_used >= lBytes; });
    m_used += lBytes;
    return Reservation(this, lBytes);
}

void MemoryBudget::Release(uint64_t lBytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_used -= lBytes;
    }
    // Waiters want different amounts, so waking just one could pick one that still does not fit.
    m_freed.notify_all();
}

}  // namespace crvx
