#include "engine/EntryList.h"

#include "common/AnsiText.h"

#include <algorithm>
#include <stdexcept>

QString EntryList::Path(const Entry& e) const
{
    return FromAnsi(e.pPath, static_cast<qsizetype>(e.lPathLength));
}

void EntryList::MakeRoom(size_t lPathLength)
{
    if (m_lCount >= kMaxCount || lPathLength > UINT32_MAX)
        ThrowTooMany();
    if ((m_lCount & kBlockMask) == 0 && (m_lCount >> kBlockBits) == m_vBlocks.size())
        m_vBlocks.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSize));
    if (lPathLength > m_lPathRoom) {
        const size_t lChunk = std::max(kPathChunk, lPathLength);
        m_vPathChunks.push_back(std::make_unique_for_overwrite<char[]>(lChunk));
        m_pPathFree = m_vPathChunks.back().get();
        m_lPathRoom = lChunk;
    }
}

void EntryList::ThrowTooMany()
{
    throw std::length_error("too many directory entries");
}

void EntryList::Clear()
{
    m_vBlocks = decltype(m_vBlocks)();
    m_lCount = 0;
    m_vPathChunks = decltype(m_vPathChunks)();
    m_pPathFree = nullptr;
    m_lPathRoom = 0;
    m_tMethods.Clear();
}
