/*
 * Finds or adds a text when the inline check against the last one misses; a text's number is its
 * position in the vector.
 */
#include "archive/SharedTexts.h"

#include "common/AnsiText.h"

#include <limits>
#include <stdexcept>

uint32_t SharedTexts::Lookup(std::string_view sRaw)
{
    auto it = m_hIndex.find(sRaw);
    if (it == m_hIndex.end()) {
        if (m_vTexts.size() >= std::numeric_limits<uint32_t>::max())
            throw std::length_error("too many distinct texts");
        m_vTexts.push_back(FromAnsi(sRaw.data(), static_cast<qsizetype>(sRaw.size())));
        it = m_hIndex.emplace(std::string(sRaw), static_cast<uint32_t>(m_vTexts.size() - 1)).first;
    }
    // Points at the map's own key, since the caller's bytes may be gone by the next call.
    m_sLastRaw = it->first;
    m_lLast = it->second;
    return m_lLast;
}

void SharedTexts::Clear()
{
    m_vTexts = std::vector<QString>();
    m_hIndex = decltype(m_hIndex)();
    m_sLastRaw = std::string_view();
    m_lLast = 0;
}
