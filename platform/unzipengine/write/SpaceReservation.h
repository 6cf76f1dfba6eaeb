// Disk space for the members a call writes at once. A large member reserves its declared
// size before it starts, against the free space of its file system less what the others
// being written have reserved. One that does not fit waits while others are still being
// written (their reservations end, or their space turns out to be needed), and fails only
// when it does not fit beside nothing but finished files: members that fit are extracted,
// and the one that does not learns the true free space.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace crvx {

class SpaceReservation {
public:
    // Free bytes and an id of the file system of a folder; false when it cannot be told.
    using Probe = std::function<bool(int dirFd, uint64_t& freeBytes, uint64_t& fsId)>;

    SpaceReservation();  // probes with FreeSpace
    // fstatvfs: the space an unprivileged writer may use.
    static bool FreeSpace(int dirFd, uint64_t& freeBytes, uint64_t& fsId);
    explicit SpaceReservation(Probe probe) : m_probe(std::move(probe)) {}
    SpaceReservation(const SpaceReservation&) = delete;
    SpaceReservation& operator=(const SpaceReservation&) = delete;

    // Space held until destroyed or Release.
    class Ticket {
    public:
        Ticket() = default;
        ~Ticket() { Release(); }
        Ticket(Ticket&& o) noexcept;
        Ticket& operator=(Ticket&& o) noexcept;
        void Release();

    private:
        friend class SpaceReservation;
        SpaceReservation* m_owner = nullptr;
        uint64_t m_fs = 0, m_bytes = 0;
    };

    // Reserves lBytes on the file system of dirFd. False when they do not fit, with the
    // free space in freeBytes. A folder whose space cannot be told is let through.
    bool Reserve(int dirFd, uint64_t lBytes, Ticket& ticket, uint64_t& freeBytes);

private:
    void Release(uint64_t fs, uint64_t lBytes);

    Probe m_probe;
    std::mutex m_mutex;
    std::condition_variable m_released;
    struct Held {
        uint64_t bytes = 0;
        size_t count = 0;
    };
    std::map<uint64_t, Held> m_held;  // by file system
};

}  // namespace crvx
