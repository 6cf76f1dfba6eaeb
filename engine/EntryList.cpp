#include "engine/EntryList.h"

#include "common/AnsiText.h"

#include <cstring>
#include <limits>
#include <stdexcept>

QString EntryList::Name(const Entry& e) const
{
    return FromAnsi(e.pName, static_cast<qsizetype>(e.lNameLength));
}

const char* EntryList::StoreName(std::string_view sName)
{
    if (sName.size() > m_lNameRoom) {
        const size_t lChunk = std::max(kNameChunk, sName.size());
        m_vNameChunks.push_back(std::make_unique_for_overwrite<char[]>(lChunk));
        m_pNameFree = m_vNameChunks.back().get();
        m_lNameRoom = lChunk;
    }
    char* p = m_pNameFree;
    std::memcpy(p, sName.data(), sName.size());
    m_pNameFree += sName.size();
    m_lNameRoom -= sName.size();
    return p;
}

EntryList::Entry& EntryList::Append(std::string_view sName, std::string_view sFolder, std::string_view sMethod)
{
    if (m_lCount >= static_cast<size_t>(std::numeric_limits<int32_t>::max())
        || sName.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many directory entries");
    const uint32_t lMethod = m_tMethods.Index(sMethod);
    if (lMethod > std::numeric_limits<uint16_t>::max())
        throw std::length_error("too many compression methods");
    if ((m_lCount & kBlockMask) == 0 && (m_lCount >> kBlockBits) == m_vBlocks.size())
        m_vBlocks.push_back(std::make_unique_for_overwrite<Entry[]>(kBlockSize));

    const uint32_t lFolder = m_tFolders.Index(sFolder);
    const char* pName = StoreName(sName);
    Entry& e = At(m_lCount++);
    e.lFolder = lFolder;
    e.lMethod = static_cast<uint16_t>(lMethod);
    e.pName = pName;
    e.lNameLength = static_cast<uint32_t>(sName.size());
    return e;
}

void EntryList::Clear()
{
    m_vBlocks = decltype(m_vBlocks)();
    m_lCount = 0;
    m_vNameChunks = decltype(m_vNameChunks)();
    m_pNameFree = nullptr;
    m_lNameRoom = 0;
    m_tFolders.Clear();
    m_tMethods.Clear();
}
