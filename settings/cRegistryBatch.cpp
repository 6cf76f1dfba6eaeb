#include "settings/cRegistryBatch.h"

#include "common/CorvexError.h"
#include "platform/registry/hives.h"

#include <QCoreApplication>

cRegistryBatch::cRegistryBatch(HKEY hRoot)
    : m_hRoot(hRoot), m_bOpen(crvxreg::BeginHiveBatch(hRoot) == ERROR_SUCCESS)
{
}

cRegistryBatch::~cRegistryBatch()
{
    if (m_bOpen)
        crvxreg::EndHiveBatch(m_hRoot);
}

void cRegistryBatch::Commit()
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    const LONG r = crvxreg::EndHiveBatch(m_hRoot);
    if (r != ERROR_SUCCESS)
        throw CorvexError(static_cast<int32_t>(0x800469A9u), ErrorSource(QStringLiteral(".cRegistry")),
                          QCoreApplication::translate("cRegistryBatch", "Failed to save the registry values (error %1)")
                              .arg(r));
}
