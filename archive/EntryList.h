#pragma once
// The archive object's entries, stored compactly: fixed blocks of plain records that never
// move once written (growing copies nothing), member paths in large byte chunks, method
// names once each. Texts stay in the engine's 8-bit form until a property reads them.
//
// One thread appends (the engine call's) while another may read: Count() is the number of
// entries published so far, and every entry below it, with its path, is complete and never
// changes place. Method names are read only when no listing runs.
#include "common/OleDate.h"
#include "archive/SharedTexts.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
        // Facts of the listing's member details; all 0 when the engine gave none.
        uint32_t lUnixMode;
        uint16_t lMethodNumber;
        uint8_t eEncryption;  // a MemberEncryption
        uint8_t fFacts;       // kHas... bits
    };
    static constexpr uint8_t kHasDetails = 1;
    static constexpr uint8_t kHasUnixMode = 2;
    static constexpr uint8_t kZip64 = 4;
    static constexpr uint8_t kLink = 8;

    size_t Count() const { return m_lPublished.load(std::memory_order_acquire); }
    // lIndex from 0 to Count() - 1.
    const Entry& At(size_t lIndex) const { return Slot(lIndex); }
    Entry& At(size_t lIndex) { return Slot(lIndex); }

    QString Path(const Entry& e) const;
    const QString& Method(const Entry& e) const { return m_tMethods.Text(e.lMethod); }
    // The stored target of the link entry lIndex; empty for any other. Read only when no
    // listing runs, like the method names.
    QString LinkTarget(size_t lIndex) const;
    void SetLinkTarget(size_t lIndex, std::string_view sTarget);
    // The last entry appended, published or not; null when there is none.
    Entry* Last() { return m_lCount ? &Slot(m_lCount - 1) : nullptr; }
    size_t Appended() const { return m_lCount; }

    // Appends an entry with its path and method name and hands it back for its other
    // fields, which are written in place; Publish() then makes it count. Inline: it runs
    // once per listed member.
    Entry& Append(std::string_view sPath, std::string_view sMethod)
    {
        if (m_lCount >= kMaxCount || sPath.size() > m_lPathRoom || (m_lCount & kBlockMask) == 0)
            MakeRoom(sPath.size());
        const uint32_t lMethod = m_tMethods.Index(sMethod);
        if (lMethod > UINT16_MAX)
            ThrowTooMany();
        Entry& e = Slot(m_lCount);
        e.lUnixMode = 0;
        e.lMethodNumber = 0;
        e.eEncryption = 0;
        e.fFacts = 0;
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
    void Publish() { m_lPublished.store(m_lCount, std::memory_order_release); }
    // Only while nobody appends.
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

    Entry& Slot(size_t lIndex) const
    {
        return m_pTable.load(std::memory_order_acquire)[lIndex >> kBlockBits][lIndex & kBlockMask];
    }

    std::vector<std::unique_ptr<Entry[]>> m_vBlocks;
    // The blocks' addresses, read by any thread. A full table is replaced by a larger copy and
    // kept, so a reader holding the old one still finds every block it could see.
    std::vector<std::unique_ptr<Entry*[]>> m_vTables;
    std::atomic<Entry**> m_pTable{nullptr};
    size_t m_lTableSize = 0;
    size_t m_lCount = 0;
    std::atomic<size_t> m_lPublished{0};
    std::vector<std::unique_ptr<char[]>> m_vPathChunks;
    char* m_pPathFree = nullptr;
    size_t m_lPathRoom = 0;
    SharedTexts m_tMethods;
    // Links are few: their targets are kept apart, by entry index, as UTF-8.
    std::unordered_map<size_t, std::string> m_hLinkTargets;
};
