#include "settings/cMRU.h"

#include "common/CorvexError.h"
#include "settings/cRegistry.h"

namespace {

constexpr int32_t kDefaultMaxCount = 16;

[[noreturn]] void RaiseIndex()
{
    throw CorvexError(9, ErrorSource(QStringLiteral(".cMRU")), QStringLiteral("Subscript out of range"));
}

QString ItemValueName(int32_t i)
{
    return QStringLiteral("Item") + QString::number(i);
}

} // namespace

void cMRU::SetMaxCount(int32_t lMaxCount)
{
    // A list without a first position could take no item at all.
    if (lMaxCount < 1)
        RaiseIndex();
    m_lMaxCount = lMaxCount;
    if (m_sItems.size() > m_lMaxCount)
        m_sItems.resize(m_lMaxCount);
}

QString cMRU::Item(int32_t nIndex) const
{
    if (nIndex < 1 || nIndex > Count())
        RaiseIndex();
    return m_sItems[nIndex - 1];
}

void cMRU::Add(const QString& sItem)
{
    const qsizetype f = m_sItems.indexOf(sItem); // exact: same characters, same case
    if (f >= 0)
        m_sItems.removeAt(f);
    else if (Count() >= m_lMaxCount)
        m_sItems.removeLast();
    m_sItems.prepend(sItem);
}

void cMRU::Serialise(cRegistry& cR) const
{
    cR.SetValueType(REG_DWORD);
    cR.SetValueKey(QStringLiteral("MaxCount"));
    cR.SetValue(m_lMaxCount);
    cR.SetValueKey(QStringLiteral("Count"));
    cR.SetValueType(REG_SZ);
    cR.SetValue(Count());
    for (int32_t i = 1; i <= Count(); ++i) {
        cR.SetValueKey(ItemValueName(i));
        cR.SetValue(m_sItems[i - 1]);
    }
}

void cMRU::DeSerialise(cRegistry& cR)
{
    cR.SetValueType(REG_DWORD);
    cR.SetValueKey(QStringLiteral("MaxCount"));
    int32_t lMaxCount = cR.Value().ToInt32();
    if (lMaxCount < 1)
        lMaxCount = kDefaultMaxCount;
    // Through the property, so the list stays within its capacity even if "Count" fails below.
    SetMaxCount(lMaxCount);

    cR.SetValueKey(QStringLiteral("Count"));
    const int32_t lCount = std::min(cR.Value().ToInt32(), m_lMaxCount);
    if (lCount <= 0) {
        m_sItems.clear();
        return;
    }
    m_sItems = QStringList(lCount, QString());
    cR.SetValueType(REG_SZ);
    for (int32_t i = 1; i <= lCount; ++i) {
        cR.SetValueKey(ItemValueName(i));
        m_sItems[i - 1] = cR.Value().ToText();
    }
}
