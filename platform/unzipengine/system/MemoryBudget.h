// One allowance of decoder memory for a whole call, shared by the threads that decode.
// A member whose decoder may touch a lot of memory (a large LZMA/XZ dictionary,
// Zstandard window or PPMd model) reserves it before it starts and waits while others hold too much, so
// the workers together never need more than the allowance, however many run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace crvx {

class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t lTotal) : m_total(lTotal) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // The allowance of this machine: a quarter of its memory, within fixed bounds.
    static uint64_t ForThisMachine();

    uint64_t Total() const { return m_total; }

    // Held memory, given back when destroyed.
    class Reservation {
    public:
        Reservation() = default;
        ~Reservation();
        Reservation(Reservation&& o) noexcept : m_budget(o.m_budget), m_bytes(o.m_bytes) { o.m_budget = nullptr; }
        Reservation& operator=(Reservation&& o) noexcept;
        uint64_t Bytes() const { return m_budget ? m_bytes : 0; }

    private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* pBudget, uint64_t lBytes) : m_budget(pBudget), m_bytes(lBytes) {}
        MemoryBudget* m_budget = nullptr;
        uint64_t m_bytes = 0;
    };

    // Waits until lBytes are free; more than the whole allowance is taken as all of it
    // (that member runs alone). Nothing is held for 0.
    Reservation Reserve(uint64_t lBytes);

private:
    void Release(uint64_t lBytes);

    const uint64_t m_total;
    uint64_t m_used = 0;
    std::mutex m_mutex;
    std::condition_variable m_freed;
};

}  // namespace crvx
