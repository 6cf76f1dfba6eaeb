/*
 * Reservations are summed per file system under one mutex, and a Reserve that finds too little
 * room sleeps until a ticket is released, then probes again. A ticket points back at its owner, so
 * the SpaceReservation has to outlive it; a null owner means nothing is held, which makes a second
 * Release do nothing.
 */
#include "write/SpaceReservation.h"

#include <sys/statvfs.h>

namespace crvx {

bool SpaceReservation::FreeSpace(int dirFd, uint64_t& freeBytes, uint64_t& fsId)
{
    struct statvfs fs {};
    if (fstatvfs(dirFd, &fs) != 0)
        return false;
    freeBytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    fsId = fs.f_fsid;
    return true;
}

SpaceReservation::SpaceReservation() : m_probe(&SpaceReservation::FreeSpace) {}

SpaceReservation::Ticket::Ticket(Ticket&& o) noexcept : m_owner(o.m_owner), m_fs(o.m_fs), m_bytes(o.m_bytes)
{
    o.m_owner = nullptr;
}

SpaceReservation::Ticket& SpaceReservation::Ticket::operator=(Ticket&& o) noexcept
{
    if (this != &o) {
        Release();
        m_owner = o.m_owner;
        m_fs = o.m_fs;
        m_bytes = o.m_bytes;
        o.m_owner = nullptr;
    }
    return *this;
}

void SpaceReservation::Ticket::Release()
{
    if (m_owner)
        m_owner->Release(m_fs, m_bytes);
    m_owner = nullptr;
}

bool SpaceReservation::Reserve(int dirFd, uint64_t lBytes, Ticket& ticket, uint64_t& freeBytes)
{
    // Done before locking, since giving back an old reservation takes the same mutex, which is not
    // recursive.
    ticket.Release();
    std::unique_lock lock(m_mutex);
    for (;;) {
        uint64_t fs = 0;
        if (!m_probe(dirFd, freeBytes, fs))
            return true;
        Held& held = m_held[fs];
        // What others reserved is partly written already and so counted twice: erring on
        // the side of waiting, never of failing.
        if (freeBytes > held.bytes && lBytes < freeBytes - held.bytes) {
            // With 100 bytes free and 60 held, 39 more get here but 40 do not: the comparison is
            // strict.
            held.bytes += lBytes;
            ++held.count;
            ticket.m_owner = this;
            ticket.m_fs = fs;
            ticket.m_bytes = lBytes;
            return true;
        }
        // With no reservation left on this file system, no release could make room, so waiting
        // might never end.
        if (held.count == 0)
            return false;
        m_released.wait(lock);
    }
}

void SpaceReservation::Release(uint64_t fs, uint64_t lBytes)
{
    {
        std::lock_guard lock(m_mutex);
        Held& held = m_held[fs];
        held.bytes -= lBytes;
        --held.count;
    }
    m_released.notify_all();
}

}  // namespace crvx
