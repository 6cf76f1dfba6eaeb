/*
 * Grants are drawn from one atomic count without a lock, and a grant gives its threads back when
 * it is destroyed or assigned over. A counted grant keeps a plain pointer to its budget, so the
 * budget has to outlive it.
 */
#include "system/ThreadBudget.h"

#include <algorithm>

namespace crvx {

ThreadBudget::Grant& ThreadBudget::Grant::operator=(Grant&& other) noexcept
{
    if (this != &other) {
        Release();
        m_budget = other.m_budget;
        m_count = other.m_count;
        other.m_count = 0;
    }
    return *this;
}

void ThreadBudget::Grant::Release()
{
    if (m_budget && m_count)
        m_budget->m_inUse.fetch_sub(m_count, std::memory_order_acq_rel);
    m_count = 0;
}

ThreadBudget::Grant ThreadBudget::Take(unsigned want, unsigned least)
{
    unsigned inUse = m_inUse.load(std::memory_order_acquire);
    for (;;) {
        // With a limit of 4 and 3 in use, asking for 2 gives n = 1, refused if least is 2. The
        // comparison keeps the subtraction from wrapping.
        const unsigned n = std::min(want, m_limit > inUse ? m_limit - inUse : 0);
        if (n == 0 || n < least)
            return Grant(this, 0);
        if (m_inUse.compare_exchange_weak(inUse, inUse + n, std::memory_order_acq_rel)) {
            unsigned peak = m_peak.load(std::memory_order_relaxed);
            while (peak < inUse + n && !m_peak.compare_exchange_weak(peak, inUse + n, std::memory_order_relaxed)) {
            }
            return Grant(this, n);
        }
    }
}

}  // namespace crvx
