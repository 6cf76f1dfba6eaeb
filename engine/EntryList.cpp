#include "engine/EntryList.h"

#include "common/AnsiText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

QString EntryList::Path(const Entry& e) const
{
    return FromAnsi(e.pPath, static_cast<qsizetype>(e.lPathLength));
}

const char* EntryList::StorePath(std::string_view sPath)
{
    if (sPath.size() > m_lPathRoom) {
        const size_t lChunk = std::max(kPathChunk, sPath.size());
        m_vPathChunks.push_back(std::make_unique_for_overwrite<char[]>(lChunk));
        m_pPathFree = m_vPathChunks.back().get();
        m_lPathRoom = lChunk;
    }
    char* p = m_pPathFree;
    std::memcpy(p, sPath.data(), sPath.size());
    m_pPathFree += sPath.size();
    m_lPathRoom -= sPath.size();
    return p;
}

EntryList::Entry& EntryList::Append(std::string_view sPath, std::string_view sMethod)
{
    if (m_lCount >= static_cast<size_t>(std::numeric_limits<int32_t>::max())
        || sPath.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many directory entries");
    const uint32_t lMethod = m_tMethods.Index(sMethod);
    if (lMethod > std::numeric_limits<uint16_t>::max())
        throw std::length_error("too many compression methods");
    if ((m_lCount & kBlockMask) == 0 && (m_lCount >> kBlockBits) == m_vBlocks.size())
        m_vBlocks.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSize));

    const char* pPath = StorePath(sPath);
    Entry& e = At(m_lCount);
    // Records are written once, in order, into cold memory: ask for a later one early so
    // the listing does not wait on each store.
    if (((m_lCount + kPrefetchAhead) & kBlockMask) >= kPrefetchAhead)
        __builtin_prefetch(&e + kPrefetchAhead, 1);
    ++m_lCount;
    e.pPath = pPath;
    e.lPathLength = static_cast<uint32_t>(sPath.size());
    e.lMethod = static_cast<uint16_t>(lMethod);
    return e;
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
