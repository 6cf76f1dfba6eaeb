#include "settings/cRegistry.h"

#include "common/AnsiText.h"
#include "common/CorvexError.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr REGSAM kReadRight = KEY_QUERY_VALUE;
constexpr REGSAM kListRight = KEY_ENUMERATE_SUB_KEYS;
constexpr REGSAM kWriteRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
                                | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;

constexpr int32_t kErrKey = 26001;
constexpr int32_t kErrSetValue = static_cast<int32_t>(0x800469A9u);
constexpr int32_t kErrEnumSections = static_cast<int32_t>(0x800469AAu);
constexpr int32_t kErrEnumValues = static_cast<int32_t>(0x800469ABu);
constexpr int32_t kErrAssocArgs = static_cast<int32_t>(0x800469ACu);
constexpr int32_t kErrAssocClass = static_cast<int32_t>(0x800469ADu);

[[noreturn]] void Raise(int32_t lNumber, const QString& sDescription)
{
    throw CorvexError(lNumber, ErrorSource(QStringLiteral(".cRegistry")), sDescription);
}

// An open key, closed on every way out.
class KeyHandle
{
public:
    KeyHandle() = default;
    ~KeyHandle()
    {
        if (m_h)
            RegCloseKey(m_h);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    HKEY* Out() { return &m_h; }
    HKEY Get() const { return m_h; }

private:
    HKEY m_h = nullptr;
};

LONG OpenKey(HKEY hRoot, const QString& sSectionKey, REGSAM sam, KeyHandle& key)
{
    return RegOpenKeyExA(hRoot, ToAnsi(sSectionKey).constData(), 0, sam, key.Out());
}

LONG CreateOrOpenKey(HKEY hRoot, const QString& sSectionKey, KeyHandle& key)
{
    char szClass[1] = {0};
    SECURITY_ATTRIBUTES sa {};
    DWORD dwDisposition = 0;
    return RegCreateKeyExA(hRoot, ToAnsi(sSectionKey).constData(), 0, szClass,
                           REG_OPTION_NON_VOLATILE, kWriteRights, &sa, key.Out(), &dwDisposition);
}

int32_t SwapEndian(int32_t x)
{
    const auto u = static_cast<uint32_t>(x);
    return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u)
                                | (u << 24));
}

QString ExpandEnvStr(const QString& sText)
{
    const QByteArray abSrc = ToAnsi(sText);
    char szEmpty[1] = {0};
    const DWORD n = ExpandEnvironmentStringsA(abSrc.constData(), szEmpty, 0);
    if (n == 0)
        return sText;
    std::vector<char> buf(n);
    const DWORD got = ExpandEnvironmentStringsA(abSrc.constData(), buf.data(), n);
    if (got == 0 || got > n)
        return sText;
    return FromAnsi(buf.data(), static_cast<qsizetype>(got - 1));
}

// Type 2 when a second "%" stands at least two characters after the first, else type 1.
// A size as the registry takes it. Sizes beyond a DWORD are not cut down to what would fit:
// they are passed as the largest one, which the registry refuses.
DWORD DataSize(qsizetype nBytes)
{
    return nBytes > static_cast<qsizetype>(MAXDWORD) ? MAXDWORD : static_cast<DWORD>(nBytes);
}

DWORD PercentRuleType(const QString& sText)
{
    const qsizetype p = sText.indexOf(QLatin1Char('%'));
    return p >= 0 && sText.indexOf(QLatin1Char('%'), p + 2) >= 0 ? REG_EXPAND_SZ : REG_SZ;
}

QString DescribeFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const CorvexError& err) {
        return err.Description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& err) {
        return FromAnsiZ(err.what());
    }
}

} // namespace

HKEY cRegistry::RootHandle() const
{
    return reinterpret_cast<HKEY>(static_cast<intptr_t>(m_lClassKey));
}

QString cRegistry::WriteFailure(const RegistryValue& vValue) const
{
    return QStringLiteral("Failed to set registry value Key: '") + QString::number(m_lClassKey)
           + QStringLiteral("',Section: '") + m_sSectionKey + QStringLiteral("',Key: '")
           + m_sValueKey + QStringLiteral("' to value: '") + vValue.ToText()
           + QStringLiteral("'");
}

bool cRegistry::KeyExists() const
{
    KeyHandle key;
    return OpenKey(RootHandle(), m_sSectionKey, kReadRight, key) == ERROR_SUCCESS;
}

bool cRegistry::CreateKey()
{
    KeyHandle key;
    if (CreateOrOpenKey(RootHandle(), m_sSectionKey, key) != ERROR_SUCCESS)
        Raise(kErrKey, QStringLiteral("Failed to create registry Key: '") + m_sSectionKey);
    return true;
}

bool cRegistry::DeleteKey()
{
    if (RegDeleteKeyA(RootHandle(), ToAnsi(m_sSectionKey).constData()) != ERROR_SUCCESS)
        Raise(kErrKey, QStringLiteral("Failed to delete registry Key: '")
                           + QString::number(m_lClassKey) + QStringLiteral("',Section: '")
                           + m_sSectionKey);
    return true;
}

bool cRegistry::DeleteValue()
{
    const QString sWhere = QString::number(m_lClassKey) + QStringLiteral("',Section: '")
                           + m_sSectionKey;
    LONG r;
    {
        KeyHandle key;
        if (OpenKey(RootHandle(), m_sSectionKey, kWriteRights, key) != ERROR_SUCCESS)
            Raise(kErrKey, QStringLiteral("Failed to open key '") + sWhere
                               + QStringLiteral("' for delete access"));
        r = RegDeleteValueA(key.Get(), ToAnsi(m_sValueKey).constData());
    }
    if (r != ERROR_SUCCESS)
        Raise(kErrKey, QStringLiteral("Failed to delete registry Key: '") + sWhere
                           + QStringLiteral("',Key: '") + m_sValueKey);
    return true;
}

RegistryValue cRegistry::Value()
{
    KeyHandle key;
    OpenKey(RootHandle(), m_sSectionKey, kReadRight, key);
    const QByteArray abName = ToAnsi(m_sValueKey);

    // First the type and size, through a buffer of no bytes.
    BYTE bNone = 0;
    DWORD dwType = 0;
    DWORD cbData = 0;
    const LONG r = RegQueryValueExA(key.Get(), abName.constData(), nullptr, &dwType, &bNone, &cbData);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA)
        return m_vDefault;

    // Then the data through exactly the buffer its type calls for. Should the value change
    // between the two reads, the second read fails and the read answers Default.
    switch (dwType) {
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // A double word of any other size is no double word: it reads as unreadable.
        if (cbData != 4)
            return m_vDefault;
        int32_t lData = 0;
        DWORD cb = 4;
        if (RegQueryValueExA(key.Get(), abName.constData(), nullptr, &dwType,
                             reinterpret_cast<BYTE*>(&lData), &cb) != ERROR_SUCCESS || cb != 4)
            return m_vDefault;
        m_lValueType = static_cast<int32_t>(dwType);
        return dwType == REG_DWORD_BIG_ENDIAN ? SwapEndian(lData) : lData;
    }
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
        // The stored size decides the length: the last stored character (normally the
        // terminator) is dropped, NULs inside are kept. No bytes at all read as empty text.
        QByteArray abData(static_cast<qsizetype>(cbData), '\0');
        DWORD cb = cbData;
        if (cbData && (RegQueryValueExA(key.Get(), abName.constData(), nullptr, &dwType,
                                        reinterpret_cast<BYTE*>(abData.data()), &cb)
                           != ERROR_SUCCESS))
            return m_vDefault;
        m_lValueType = static_cast<int32_t>(dwType);
        const QString sText = cb ? FromAnsi(abData.constData(), static_cast<qsizetype>(cb) - 1)
                                 : QString();
        return dwType == REG_EXPAND_SZ ? ExpandEnvStr(sText) : sText;
    }
    default: {
        QByteArray abData(static_cast<qsizetype>(cbData), '\0');
        DWORD cb = cbData;
        if (cbData && RegQueryValueExA(key.Get(), abName.constData(), nullptr, &dwType,
                                       reinterpret_cast<BYTE*>(abData.data()), &cb)
                          != ERROR_SUCCESS)
            return m_vDefault;
        m_lValueType = static_cast<int32_t>(dwType);
        abData.truncate(static_cast<qsizetype>(cb));
        return abData;
    }
    }
}

void cRegistry::SetValue(const RegistryValue& vValue)
{
    KeyHandle key;
    if (CreateOrOpenKey(RootHandle(), m_sSectionKey, key) != ERROR_SUCCESS)
        Raise(kErrKey, WriteFailure(vValue));
    const QByteArray abName = ToAnsi(m_sValueKey);

    LONG r = ERROR_SUCCESS;
    switch (m_lValueType) {
    case REG_BINARY: {
        if (!vValue.IsBytes())
            Raise(kErrKey, QStringLiteral("Application-defined or object-defined error"));
        const QByteArray ab = vValue.Bytes();
        r = RegSetValueExA(key.Get(), abName.constData(), 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(ab.constData()), DataSize(ab.size()));
        break;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // Refused rather than skipped: writing nothing must not pass for a save.
        if (!vValue.IsInteger()) {
            r = ERROR_INVALID_DATA;
            break;
        }
        const int32_t lData = vValue.ToInt32(); // a 16-bit integer widens with its sign
        r = RegSetValueExA(key.Get(), abName.constData(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&lData), sizeof lData);
        break;
    }
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const QString sText = vValue.ToText();
        const QByteArray ab = ToAnsi(sText); // its terminator is part of what is stored
        r = RegSetValueExA(key.Get(), abName.constData(), 0, PercentRuleType(sText),
                           reinterpret_cast<const BYTE*>(ab.constData()), DataSize(ab.size() + 1));
        break;
    }
    default:
        r = ERROR_INVALID_DATA;
        break;
    }
    if (r != ERROR_SUCCESS)
        Raise(kErrSetValue, WriteFailure(vValue));
}

bool cRegistry::EnumerateSections(QStringList& sSect, int32_t& iSectCount)
{
    iSectCount = 0;
    sSect.clear();
    KeyHandle key;
    if (OpenKey(RootHandle(), m_sSectionKey, kListRight, key) != ERROR_SUCCESS)
        return true;
    try {
        constexpr DWORD kNameBuffer = 255;
        char szName[kNameBuffer];
        for (DWORD i = 0;; ++i) {
            if (RegEnumKeyA(key.Get(), i, szName, kNameBuffer) != ERROR_SUCCESS)
                break;
            sSect.append(FromAnsiZ(szName, kNameBuffer));
            ++iSectCount;
        }
    } catch (...) {
        Raise(kErrEnumSections, DescribeFailure(std::current_exception()));
    }
    return true;
}

bool cRegistry::EnumerateValues(QStringList& sKeyNames, int32_t& iKeyCount)
{
    iKeyCount = 0;
    sKeyNames.clear();
    KeyHandle key;
    if (OpenKey(RootHandle(), m_sSectionKey, kReadRight, key) != ERROR_SUCCESS)
        return true;
    try {
        DWORD cchMaxName = 0;
        if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &cchMaxName, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            return true;
        std::vector<char> buf(static_cast<size_t>(cchMaxName) + 1);
        for (DWORD i = 0;; ++i) {
            DWORD cch = cchMaxName + 1;
            if (RegEnumValueA(key.Get(), i, buf.data(), &cch, nullptr, nullptr, nullptr, nullptr)
                != ERROR_SUCCESS)
                break;
            sKeyNames.append(FromAnsi(buf.data(), static_cast<qsizetype>(cch)));
            ++iKeyCount;
        }
    } catch (...) {
        Raise(kErrEnumValues, DescribeFailure(std::current_exception()));
    }
    return true;
}

void cRegistry::WriteAssociationValue(const QString& sSectionKey, const QString& sValue)
{
    m_sSectionKey = sSectionKey;
    m_sValueKey.clear();
    SetValue(sValue);
}

void cRegistry::CreateEXEAssociation(const QString& sExePath, const QString& sClassName,
                                     const QString& sClassDescription,
                                     const QString& sAssociation, const QString& sOpenMenuText,
                                     bool bSupportPrint, const QString& sPrintMenuText,
                                     bool bSupportNew, const QString& sNewMenuText,
                                     bool bSupportInstall, const QString& sInstallMenuText,
                                     int32_t lDefaultIconIndex)
{
    const QString sQuote = QStringLiteral("\"");
    // Spaces only are trimmed; the path ends up in double quotes, never doubled.
    qsizetype first = 0, last = sExePath.size();
    while (first < last && sExePath[first] == QLatin1Char(' '))
        ++first;
    while (last > first && sExePath[last - 1] == QLatin1Char(' '))
        --last;
    QString P = sExePath.mid(first, last - first);
    if (!P.startsWith(sQuote))
        P.prepend(sQuote);
    if (!P.endsWith(sQuote))
        P.append(sQuote);
    const QString Q = QStringLiteral("\"%1\"");
    const auto orDefault = [](const QString& s, const QString& sDefault) {
        return s.isEmpty() ? sDefault : s;
    };
    const QString sShell = sClassName + QStringLiteral("\\shell\\");

    SetClassKey(HKEY_CLASSES_ROOT);
    m_lValueType = REG_SZ;
    WriteAssociationValue(QStringLiteral(".") + sAssociation, sClassName);
    WriteAssociationValue(sClassName, sClassDescription);
    WriteAssociationValue(sShell + QStringLiteral("open"),
                          orDefault(sOpenMenuText, QStringLiteral("&Open")));
    WriteAssociationValue(sShell + QStringLiteral("open\\command"), P + QStringLiteral(" ") + Q);
    if (bSupportPrint) {
        WriteAssociationValue(sShell + QStringLiteral("print"),
                              orDefault(sPrintMenuText, QStringLiteral("&Print")));
        WriteAssociationValue(sShell + QStringLiteral("print\\command"),
                              P + QStringLiteral(" /p ") + Q);
    }
    if (bSupportInstall) {
        WriteAssociationValue(sShell + QStringLiteral("add"),
                              orDefault(sInstallMenuText, QStringLiteral("&Install ") + sAssociation));
        WriteAssociationValue(sShell + QStringLiteral("add\\command"),
                              P + QStringLiteral(" /a ") + Q);
    }
    if (bSupportNew) {
        WriteAssociationValue(sShell + QStringLiteral("new"),
                              orDefault(sNewMenuText, QStringLiteral("&New")));
        WriteAssociationValue(sShell + QStringLiteral("new\\command"),
                              P + QStringLiteral(" /n ") + Q);
    }
    if (lDefaultIconIndex >= 0)
        WriteAssociationValue(sClassName + QStringLiteral("\\DefaultIcon"),
                              P + QStringLiteral(",") + QString::number(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString& sClassName,
                                                const QStringList& vItems)
{
    if (vItems.size() % 3 != 0)
        Raise(kErrAssocArgs, QStringLiteral("Invalid parameter list passed to "
                                            "CreateAdditionalEXEAssociations - expected "
                                            "Name/Text/Command"));
    m_sSectionKey = sClassName;
    if (!KeyExists())
        Raise(kErrAssocClass, QStringLiteral("Error - attempt to create additional "
                                             "associations before class defined."));
    for (qsizetype i = 0; i < vItems.size(); i += 3) {
        const QString sVerb = sClassName + QStringLiteral("\\shell\\") + vItems[i];
        m_lValueType = REG_SZ;
        // A write that fails is skipped; the others are still made.
        try {
            WriteAssociationValue(sVerb, vItems[i + 1]);
        } catch (const CorvexError&) {
        }
        try {
            WriteAssociationValue(sVerb + QStringLiteral("\\command"), vItems[i + 2]);
        } catch (const CorvexError&) {
        }
    }
}
