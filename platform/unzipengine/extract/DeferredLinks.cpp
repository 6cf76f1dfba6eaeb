/*
 * Appends variable-length records to one byte log, whose older part may lie in a file while the
 * newer part stays in memory. A record's id is its byte offset in the whole log, so it still holds
 * after the tail moves to the file. Reading compares the id with the spilled byte count to choose
 * the side.
 */
#include "extract/DeferredLinks.h"

#include <cstring>
#include <new>

#include "system/AllocationFaults.h"
#include "system/FileDescriptor.h"

namespace crvx {

namespace {

// Low byte first: 300 in 4 bytes becomes 44, 1, 0, 0.
void Put(std::string& out, uint64_t v, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

uint64_t Take(const unsigned char* p, size_t bytes)
{
    uint64_t v = 0;
    // Goes from the last byte down, undoing Put: 44, 1, 0, 0 gives 1 * 256 + 44 = 300.
    for (size_t i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

DeferredLinks::Id DeferredLinks::Add(int spillDir, size_t index, bool replace, size_t nameAt, std::string_view path,
                                     std::string_view target)
{
    if (faults::AllocationFails(faults::Site::DeferredLinks))
        throw std::bad_alloc();
    // With a 10-byte path and a 6-byte target, a record at 0 takes 24 + 16 bytes, so the next id
    // is 40.
    const Id id = m_end;
    Put(m_tail, index, 8);
    Put(m_tail, path.size(), 4);
    Put(m_tail, target.size(), 4);
    Put(m_tail, nameAt, 4);
    Put(m_tail, replace ? 1 : 0, 4);
    m_tail.append(path);
    m_tail.append(target);
    m_end += kHeader + path.size() + target.size();
    if (m_tail.size() > m_budget && !m_fileFailed)
        Spill(spillDir);
    return id;
}

void DeferredLinks::Spill(int spillDir)
{
    // Created at the first spill, then reused. On failure the flag stops further tries, and the
    // tail may outgrow the budget.
    if (!m_file.Open() && (spillDir < 0 || !m_file.Create(spillDir, true, 0600))) {
        m_fileFailed = true;
        return;
    }
    int error = 0;
    // m_spilled advances only after a complete write, so Get still finds these records in memory
    // after a short one.
    if (PWriteAll(m_file.Fd(), m_tail.data(), m_tail.size(), m_spilled, error) != m_tail.size()) {
        m_fileFailed = true;  // the tail stays here, whole
        return;
    }
    m_spilled += m_tail.size();
    m_tail.clear();
    if (m_tail.capacity() > 2 * m_budget)
        m_tail.shrink_to_fit();
}

bool DeferredLinks::Get(Id id, Link& link) const
{
    if (id >= m_end)
        return false;
    // A record lies wholly in the file or wholly in memory: the file takes whole tails.
    unsigned char header[kHeader];
    const bool inFile = id < m_spilled;
    if (inFile) {
        if (PReadFull(m_file.Fd(), header, kHeader, id) != kHeader)
            return false;
    } else {
        std::memcpy(header, m_tail.data() + (id - m_spilled), kHeader);
    }
    link.index = static_cast<size_t>(Take(header, 8));
    const size_t pathSize = static_cast<size_t>(Take(header + 8, 4));
    const size_t targetSize = static_cast<size_t>(Take(header + 12, 4));
    link.nameAt = static_cast<size_t>(Take(header + 16, 4));
    link.replace = Take(header + 20, 4) != 0;
    link.path.resize(pathSize);
    link.target.resize(targetSize);
    // If a read falls short, link is already partly overwritten.
    if (inFile) {
        return PReadFull(m_file.Fd(), link.path.data(), pathSize, id + kHeader) == pathSize &&
               PReadFull(m_file.Fd(), link.target.data(), targetSize, id + kHeader + pathSize) == targetSize;
    }
    const char* at = m_tail.data() + (id - m_spilled) + kHeader;
    std::memcpy(link.path.data(), at, pathSize);
    std::memcpy(link.target.data(), at + pathSize, targetSize);
    return true;
}

// Ids start from 0 again, so earlier ones must not be used.
void DeferredLinks::Clear()
{
    m_tail = {};
    m_spilled = m_end = 0;
    m_file.Discard();
    m_fileFailed = false;
}

}  // namespace crvx
