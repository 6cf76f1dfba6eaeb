#pragma once
// Texts that many entries share, such as method names, kept once each: in the engine's 8-bit
// form, to find them again without converting, and converted, as the entry properties hand
// them out. Neighbouring members mostly share them, so the last text found is checked first.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SharedTexts
{
public:
    // The number of sRaw, adding it when it is new.
    uint32_t Index(std::string_view sRaw)
    {
        if (!m_vTexts.empty() && sRaw == m_sLastRaw)
            return m_lLast;
        return Lookup(sRaw);
    }
    const QString& Text(uint32_t lIndex) const { return m_vTexts[lIndex]; }
    void Clear();

private:
    uint32_t Lookup(std::string_view sRaw);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };

    std::vector<QString> m_vTexts;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> m_hIndex;
    std::string_view m_sLastRaw; // a key of m_hIndex; node keys do not move
    uint32_t m_lLast = 0;
};
