#pragma once
// A short list of recently used texts, the most recent at position 1, kept to MaxCount items,
// with its registry form ("MaxCount", "Count", "Item1".."ItemN") read and written through a
// cRegistry whose ClassKey and SectionKey the caller has set.
#include <QString>
#include <QStringList>
#include <cstdint>

class cRegistry;

class cMRU
{
public:
    int32_t MaxCount() const { return m_lMaxCount; }
    // Values below 1 raise 9 "Subscript out of range"; a smaller capacity drops the oldest.
    void SetMaxCount(int32_t lMaxCount);

    int32_t Count() const { return static_cast<int32_t>(m_sItems.size()); }
    // nIndex from 1 to Count; anything else raises 9 "Subscript out of range".
    QString Item(int32_t nIndex) const;

    // Puts sItem first; an exactly equal item moves up, a new one pushes the rest down.
    void Add(const QString& sItem);

    void Serialise(cRegistry& cR) const;
    // Errors of cR and conversion errors reach the caller; what was read before them stays.
    void DeSerialise(cRegistry& cR);

private:
    int32_t m_lMaxCount = 16;
    QStringList m_sItems;
};
