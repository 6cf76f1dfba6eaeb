// What crosses between the threads of one call while it runs: the stop (the call's own, and
// the caller's word, which any thread of the caller may set) and the count of bytes decoded.
// Read per buffer, never per byte.
#pragma once

#include <atomic>
#include <cstdint>

namespace crvx {

class CallSignals {
public:
    CallSignals() = default;
    // Either may be null. The caller's words are plain integers it writes atomically.
    CallSignals(const int32_t* pCallerStop, uint64_t* pBytesDone) : m_caller(pCallerStop), m_bytes(pBytesDone) {}
    CallSignals(const CallSignals&) = delete;
    CallSignals& operator=(const CallSignals&) = delete;

    // The call ends its work (the last member is retired, or something failed for good).
    void StopAll() { m_own.store(true, std::memory_order_relaxed); }
    bool Stopped() const { return m_own.load(std::memory_order_relaxed) || CallerStopped(); }
    bool CallerStopped() const { return m_caller && __atomic_load_n(m_caller, __ATOMIC_RELAXED) != 0; }

    // n more bytes decoded; Uncount takes back those of a try that is started again.
    void Count(uint64_t n) const
    {
        if (m_bytes && n)
            __atomic_fetch_add(m_bytes, n, __ATOMIC_RELAXED);
    }
    void Uncount(uint64_t n) const
    {
        if (m_bytes && n)
            __atomic_fetch_sub(m_bytes, n, __ATOMIC_RELAXED);
    }

private:
    std::atomic<bool> m_own{false};
    const int32_t* m_caller = nullptr;
    uint64_t* m_bytes = nullptr;
};

}  // namespace crvx
