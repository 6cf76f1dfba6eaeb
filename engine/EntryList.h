#pragma once
// The archive object's entries, stored compactly: fixed blocks of plain records that never
// move once written (growing copies nothing), names in large byte chunks, folders and
// method names once each in shared tables. Texts are kept in the engine's 8-bit form and
// converted when read.
#include "common/OleDate.h"
#include "engine/SharedTexts.h"

#include <QString>
#include <cstdint>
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
        const char* pName;  // in a chunk of m_vNameChunks
        uint32_t lNameLength;
        uint32_t lFolder;   // in m_tFolders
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

    QString Name(const Entry& e) const;
    const QString& Folder(const Entry& e) const { return m_tFolders.Text(e.lFolder); }
    const QString& Method(const Entry& e) const { return m_tMethods.Text(e.lMethod); }

    // Appends an entry with the three texts and hands it back for its other fields, which
    // are written in place.
    Entry& Append(std::string_view sName, std::string_view sFolder, std::string_view sMethod);
    void Clear();

private:
    static constexpr unsigned kBlockBits = 12;
    static constexpr size_t kBlockSize = size_t(1) << kBlockBits;
    static constexpr size_t kBlockMask = kBlockSize - 1;
    static constexpr size_t kNameChunk = 256 * 1024;

    const char* StoreName(std::string_view sName);

    std::vector<std::unique_ptr<Entry[]>> m_vBlocks;
    size_t m_lCount = 0;
    std::vector<std::unique_ptr<char[]>> m_vNameChunks;
    char* m_pNameFree = nullptr;
    size_t m_lNameRoom = 0;
    SharedTexts m_tFolders{true};
    SharedTexts m_tMethods{false};
};
