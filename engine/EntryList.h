#pragma once
// The archive object's entries, stored compactly: fixed blocks of plain records that never
// move once written (growing copies nothing), member paths in large byte chunks, method
// names once each. Texts stay in the engine's 8-bit form until a property reads them.
#include "common/OleDate.h"
#include "engine/SharedTexts.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class EntryList
{
public:
    struct Entry {
        int64_t lSize;
        int64_t lPackedSize;
        OleDate dDate;
        const char* pPath;  // the member's whole path, in a chunk of m_vPathChunks
        uint32_t lPathLength;
        uint32_t lCRC;
        uint16_t lMethod;   // in m_tMethods
        int16_t iRatio;
        bool bEncrypted;
        bool bSelected;
    };

    size_t Count() const { return m_lCount; }
    // lIndex from 0 to Count() - 1.
    const Entry& At(size_t lIndex) const { return m_vBlocks[lIndex >> kBlockBits][lIndex & kBlockMask]; }
    Entry& At(size_t lIndex) { return m_vBlocks[lIndex >> kBlockBits][lIndex & kBlockMask]; }

    QString Path(const Entry& e) const;
    const QString& Method(const Entry& e) const { return m_tMethods.Text(e.lMethod); }

    // Appends an entry with its path and method name and hands it back for its other
    // fields, which are written in place. Inline: it runs once per listed member.
    Entry& Append(std::string_view sPath, std::string_view sMethod)
    {
        if (m_lCount >= kMaxCount || sPath.size() > m_lPathRoom || (m_lCount & kBlockMask) == 0)
            MakeRoom(sPath.size());
        const uint32_t lMethod = m_tMethods.Index(sMethod);
        if (lMethod > UINT16_MAX)
            ThrowTooMany();
        Entry& e = At(m_lCount);
        // Records are written once, in order, into cold memory: ask for a later one early
        // so the listing does not wait on each store.
        if (((m_lCount + kPrefetchAhead) & kBlockMask) >= kPrefetchAhead)
            __builtin_prefetch(&e + kPrefetchAhead, 1);
        ++m_lCount;
        e.pPath = m_pPathFree;
        e.lPathLength = static_cast<uint32_t>(sPath.size());
        e.lMethod = static_cast<uint16_t>(lMethod);
        std::memcpy(m_pPathFree, sPath.data(), sPath.size());
        m_pPathFree += sPath.size();
        m_lPathRoom -= sPath.size();
        return e;
    }
    void Clear();

private:
    static constexpr unsigned kBlockBits = 12;
    static constexpr size_t kBlockSize = size_t(1) << kBlockBits;
    static constexpr size_t kBlockMask = kBlockSize - 1;
    static constexpr size_t kPathChunk = 256 * 1024;
    static constexpr size_t kPrefetchAhead = 8;

    static constexpr size_t kMaxCount = INT32_MAX;

    // Room for one more record and a path of lPathLength bytes; throws beyond the limits.
    void MakeRoom(size_t lPathLength);
    [[noreturn]] static void ThrowTooMany();

    std::vector<std::unique_ptr<Entry[]>> m_vBlocks;
    size_t m_lCount = 0;
    std::vector<std::unique_ptr<char[]>> m_vPathChunks;
    char* m_pPathFree = nullptr;
    size_t m_lPathRoom = 0;
    SharedTexts m_tMethods;
};
