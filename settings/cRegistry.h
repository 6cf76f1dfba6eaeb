#pragma once
// Typed access to one place in the registry: a root (ClassKey), a key path below it
// (SectionKey), a value name (ValueKey) and the type used for writing (ValueType). Every
// operation opens the key it needs and closes it before returning; failures are raised as
// CorvexError with the source ErrorSource(".cRegistry").
#include "platform/registry/winreg.h"
#include "settings/RegistryValue.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class cRegistry
{
public:
    // The key SectionKey under ClassKey can be opened for reading. Raises nothing.
    bool KeyExists() const;
    // Creates SectionKey with any missing parents; raises 26001 when it cannot.
    bool CreateKey();
    // Deletes SectionKey (which must have no subkeys); raises 26001 when it cannot.
    bool DeleteKey();
    // Deletes the value ValueKey of SectionKey; raises 26001 when it cannot.
    bool DeleteValue();

    // Reads ValueKey; answers a copy of Default when it cannot be read. A successful read sets
    // ValueType to the stored type.
    RegistryValue Value();
    // Writes vValue as ValueType says (1/2 text by the percent rule, 3 binary, 4/5 double word);
    // creates the key when it is missing. Raises 26001 or -2147194455 on failure.
    void SetValue(const RegistryValue& vValue);

    // The value names (the default value as an empty name) / subkey names of SectionKey, in the
    // registry's order. A key that cannot be opened lists nothing.
    bool EnumerateValues(QStringList& sKeyNames, int32_t& iKeyCount);
    bool EnumerateSections(QStringList& sSect, int32_t& iSectCount);

    // Registers the extension sAssociation (without its dot) for class sClassName under
    // HKEY_CLASSES_ROOT, with open and the optional print, install and new commands and icon.
    void CreateEXEAssociation(const QString& sExePath, const QString& sClassName,
                              const QString& sClassDescription, const QString& sAssociation,
                              const QString& sOpenMenuText = QString(), bool bSupportPrint = false,
                              const QString& sPrintMenuText = QString(), bool bSupportNew = false,
                              const QString& sNewMenuText = QString(),
                              bool bSupportInstall = false,
                              const QString& sInstallMenuText = QString(),
                              int32_t lDefaultIconIndex = -1);
    // Adds the verbs given as Name, Text, Command triples to an already registered class under
    // the current ClassKey.
    void CreateAdditionalEXEAssociations(const QString& sClassName, const QStringList& vItems);

    int32_t ValueType() const { return m_lValueType; }
    void SetValueType(int32_t eValueType) { m_lValueType = eValueType; }
    void SetValueType(DWORD eValueType) { m_lValueType = static_cast<int32_t>(eValueType); }

    // A predefined root (HKEY_CURRENT_USER is -2147483647) or any other open key handle.
    int32_t ClassKey() const { return m_lClassKey; }
    void SetClassKey(int32_t eKey) { m_lClassKey = eKey; }
    void SetClassKey(HKEY eKey)
    {
        m_lClassKey = static_cast<int32_t>(reinterpret_cast<intptr_t>(eKey));
    }

    const QString& SectionKey() const { return m_sSectionKey; }
    void SetSectionKey(const QString& sSectionKey) { m_sSectionKey = sSectionKey; }

    const QString& ValueKey() const { return m_sValueKey; }
    void SetValueKey(const QString& sValueKey) { m_sValueKey = sValueKey; }

    const RegistryValue& Default() const { return m_vDefault; }
    void SetDefault(const RegistryValue& vDefault) { m_vDefault = vDefault; }

private:
    HKEY RootHandle() const;
    QString WriteFailure(const RegistryValue& vValue) const;
    void WriteAssociationValue(const QString& sSectionKey, const QString& sValue);

    int32_t m_lClassKey = 0;
    QString m_sSectionKey;
    QString m_sValueKey;
    int32_t m_lValueType = 0;
    RegistryValue m_vDefault;
};
