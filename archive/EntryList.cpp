/*
 * Grows, empties and reads the entry store behind the inline append. When a block or a path chunk
 * is used up, MakeRoom supplies the next one beside the old, so records and paths already handed
 * out keep their addresses.
 */
#include "archive/EntryList.h"

#include "common/AnsiText.h"

#include <algorithm>
#include <stdexcept>

QString EntryList::Path(const Entry& e) const
{
    return FromAnsi(e.pPath, static_cast<qsizetype>(e.lPathLength));
}

QString EntryList::LinkTarget(size_t lIndex) const
{
    const auto it = m_hLinkTargets.find(lIndex);
    return it == m_hLinkTargets.end() ? QString() : QString::fromStdString(it->second);
}

void EntryList::SetLinkTarget(size_t lIndex, std::string_view sTarget)
{
    m_hLinkTargets[lIndex] = std::string(sTarget);
}

void EntryList::MakeRoom(size_t lPathLength)
{
    if (m_lCount >= kMaxCount || lPathLength > UINT32_MAX)
        ThrowTooMany();
    const size_t lBlock = m_lCount >> kBlockBits;
    // Entry 4096 gives block 1 and remainder 0, so it needs a second block. That block can already
    // exist when an earlier append made room and then threw before counting its entry.
    if ((m_lCount & kBlockMask) == 0 && lBlock == m_vBlocks.size()) {
        if (lBlock == m_lTableSize) {
            const size_t lSize = std::max<size_t>(16, 2 * m_lTableSize);
            auto pTable = std::make_unique<Entry*[]>(lSize);
            std::copy_n(m_pTable.load(std::memory_order_relaxed), m_lTableSize, pTable.get());
            // Release order makes the copied block addresses visible to a reader before the new
            // table is.
            m_pTable.store(pTable.get(), std::memory_order_release);
            m_vTables.push_back(std::move(pTable));
            m_lTableSize = lSize;
        }
        m_vBlocks.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSize));
        m_pTable.load(std::memory_order_relaxed)[lBlock] = m_vBlocks.back().get();
    }
    if (lPathLength > m_lPathRoom) {
        // A path longer than kPathChunk gets a chunk of exactly its own length.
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
    m_pTable.store(nullptr, std::memory_order_release);
    m_lPublished.store(0, std::memory_order_release);
    // Assigning a new vector frees the memory; clear() would keep the capacity.
    m_vTables = decltype(m_vTables)();
    m_lTableSize = 0;
    m_vBlocks = decltype(m_vBlocks)();
    m_lCount = 0;
    m_vPathChunks = decltype(m_vPathChunks)();
    m_pPathFree = nullptr;
    m_lPathRoom = 0;
    m_tMethods.Clear();
    m_hLinkTargets.clear();
}
