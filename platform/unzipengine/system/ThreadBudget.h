// The threads one call may run beside the caller's. Every place that starts threads inside a
// call (the job pool's workers, the parallel decoders, liblzma's threads, decryption ahead,
// the background writer, the stored copy's checksum) takes them from here first and gives
// them back when they end, so that together they never run more threads than the call's
// CPUs, however they nest (a worker decoding a large AES bzip2 member).
#pragma once

#include <atomic>

namespace crvx {

class ThreadBudget {
public:
    // limit: threads beside the caller's.
    explicit ThreadBudget(unsigned limit) : m_limit(limit) {}
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

    // Threads held until the grant ends (or moves on).
    class Grant {
    public:
        Grant() = default;
        Grant(Grant&& other) noexcept : m_budget(other.m_budget), m_count(other.m_count) { other.m_count = 0; }
        Grant& operator=(Grant&& other) noexcept;
        ~Grant() { Release(); }
        unsigned Count() const { return m_count; }

    private:
        friend class ThreadBudget;
        Grant(ThreadBudget* budget, unsigned count) : m_budget(budget), m_count(count) {}
        void Release();
        ThreadBudget* m_budget = nullptr;  // null: not counted anywhere
        unsigned m_count = 0;
    };

    // Up to want threads, as many as are left; none when fewer than least are.
    Grant Take(unsigned want, unsigned least = 1);
    // want threads, counted nowhere: for a reader that belongs to no call.
    static Grant Unbudgeted(unsigned want) { return Grant(nullptr, want); }

    unsigned Limit() const { return m_limit; }
    // The most threads held at once so far.
    unsigned Peak() const { return m_peak.load(std::memory_order_relaxed); }

private:
    const unsigned m_limit;
    std::atomic<unsigned> m_inUse{0};
    std::atomic<unsigned> m_peak{0};
};

}  // namespace crvx
