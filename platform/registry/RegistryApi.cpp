// The Reg*A functions over the hives. Names and data cross as the caller's 8-bit bytes; names
// compare without regard to case and keep the case they were created with.
#include "platform/registry/HiveSet.h"
#include "platform/registry/winreg.h"

#include <cstring>
#include <new>

using namespace crvxreg;

namespace {

// Longest key name part, in 8-bit characters.
constexpr size_t kMaxKeyNameLength = 255;
// Longest value name, and the largest value: sizes at or above 2 GiB have the top bit of a
// 32-bit size set, which the registry does not take.
constexpr size_t kMaxValueNameLength = 16383;
constexpr DWORD kMaxValueSize = 0x7FFFFFFF;

// Splits "a\b\c" into its parts. A single trailing "\" is allowed; a leading one or an empty
// part is not.
LONG ParseSubKey(LPCSTR lpSubKey, KeyPath& path)
{
    path.clear();
    if (!lpSubKey || !*lpSubKey)
        return ERROR_SUCCESS;
    std::string_view s(lpSubKey);
    if (s.front() == '\\')
        return ERROR_BAD_PATHNAME;
    if (s.back() == '\\')
        s.remove_suffix(1);
    while (true) {
        const size_t slash = s.find('\\');
        const std::string_view part = s.substr(0, slash);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        path.emplace_back(part);
        if (slash == std::string_view::npos)
            return ERROR_SUCCESS;
        s.remove_prefix(slash + 1);
    }
}

// The key lpSubKey names below hKey.
LONG FindSubKey(HKEY hKey, LPCSTR lpSubKey, OpenKey& key)
{
    KeyPath path;
    LONG r = ResolveHandle(hKey, key);
    if (r == ERROR_SUCCESS)
        r = ParseSubKey(lpSubKey, path);
    if (r == ERROR_SUCCESS)
        r = key.pHive->FindKey(key.id, path, key.id);
    return r;
}

// The key behind hKey, checked for the rights the call needs.
LONG UseKey(HKEY hKey, REGSAM samNeeded, OpenKey& key)
{
    LONG r = ResolveHandle(hKey, key);
    if (r != ERROR_SUCCESS)
        return r;
    if ((key.samGranted & samNeeded) != samNeeded)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Hands the stored bytes to a caller's buffer as RegQueryValueExA does: the size is always
// reported, the bytes only copied when they fit.
LONG CopyData(const std::string& sData, LPBYTE lpData, LPDWORD lpcbData)
{
    const DWORD cb = static_cast<DWORD>(sData.size());
    if (!lpcbData)
        return ERROR_SUCCESS;
    if (lpData && *lpcbData < cb) {
        *lpcbData = cb;
        return ERROR_MORE_DATA;
    }
    if (lpData && cb)
        std::memcpy(lpData, sData.data(), cb);
    *lpcbData = cb;
    return ERROR_SUCCESS;
}

// Runs a call under the registry lock; running out of memory is an answer, not a throw.
template <class F>
LONG Guarded(F&& f)
{
    try {
        const std::lock_guard<std::mutex> lock(RegistryLock());
        return f();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // namespace

extern "C" {

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                   PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    return Guarded([&]() -> LONG {
        OpenKey key;
        const LONG r = FindSubKey(hKey, lpSubKey, key);
        if (r != ERROR_SUCCESS)
            return r;
        if ((samDesired & kWriteRights) && !key.pHive->Writable())
            return ERROR_ACCESS_DENIED;
        key.samGranted = samDesired;
        *phkResult = NewHandle(key);
        return ERROR_SUCCESS;
    });
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR lpClass,
                     DWORD dwOptions, REGSAM samDesired,
                     const SECURITY_ATTRIBUTES* /*lpSecurityAttributes*/, PHKEY phkResult,
                     LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // Volatile keys, links and backup access are not kept by this registry.
    if (dwOptions & (REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK | REG_OPTION_BACKUP_RESTORE))
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        OpenKey key;
        KeyPath path;
        LONG r = UseKey(hKey, KEY_CREATE_SUB_KEY, key);
        if (r == ERROR_FILE_NOT_FOUND && IsPredefined(hKey))
            r = ERROR_ACCESS_DENIED; // the classes root of a read-only hive that lacks it
        if (r == ERROR_SUCCESS)
            r = ParseSubKey(lpSubKey, path);
        if (r != ERROR_SUCCESS)
            return r;
        if ((samDesired & kWriteRights) && !key.pHive->Writable())
            return ERROR_ACCESS_DENIED;
        bool bCreated = false;
        r = key.pHive->CreateKey(key.id, path, lpClass ? lpClass : "", key.id, bCreated);
        if (r != ERROR_SUCCESS)
            return r;
        key.samGranted = samDesired;
        *phkResult = NewHandle(key);
        if (lpdwDisposition)
            *lpdwDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        OpenKey key;
        StoredValue value;
        LONG r = UseKey(hKey, KEY_QUERY_VALUE, key);
        if (r == ERROR_SUCCESS)
            r = key.pHive->QueryValue(key.id, lpValueName ? lpValueName : "", value);
        if (r != ERROR_SUCCESS)
            return r;
        if (lpType)
            *lpType = value.dwType;
        return CopyData(value.sData, lpData, lpcbData);
    });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                    const BYTE* lpData, DWORD cbData)
{
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    // Checked before the data is looked at: nothing is read, nothing is written.
    if (cbData > kMaxValueSize)
        return ERROR_INVALID_PARAMETER;
    if (lpValueName && std::strlen(lpValueName) > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        OpenKey key;
        const LONG r = UseKey(hKey, KEY_SET_VALUE, key);
        if (r != ERROR_SUCCESS)
            return r;
        const std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
        return key.pHive->SetValue(key.id, lpValueName ? lpValueName : "", dwType, data);
    });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    // A hive's root (and the classes root) is never deleted.
    if (!*lpSubKey && IsPredefined(hKey))
        return ERROR_ACCESS_DENIED;
    return Guarded([&]() -> LONG {
        OpenKey key;
        const LONG r = FindSubKey(hKey, lpSubKey, key);
        return r == ERROR_SUCCESS ? key.pHive->DeleteKey(key.id) : r;
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    return Guarded([&]() -> LONG {
        OpenKey key;
        const LONG r = UseKey(hKey, KEY_SET_VALUE, key);
        return r == ERROR_SUCCESS ? key.pHive->DeleteValue(key.id, lpValueName ? lpValueName : "")
                                  : r;
    });
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName)
{
    if (!lpName)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        OpenKey key;
        std::string sName;
        LONG r = UseKey(hKey, KEY_ENUMERATE_SUB_KEYS, key);
        if (r == ERROR_SUCCESS)
            r = key.pHive->EnumKey(key.id, dwIndex, sName);
        if (r != ERROR_SUCCESS)
            return r;
        if (sName.size() + 1 > cchName)
            return ERROR_MORE_DATA;
        std::memcpy(lpName, sName.c_str(), sName.size() + 1);
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        OpenKey key;
        std::string sName;
        StoredValue value;
        LONG r = UseKey(hKey, KEY_QUERY_VALUE, key);
        if (r == ERROR_SUCCESS)
            r = key.pHive->EnumValue(key.id, dwIndex, sName, value);
        if (r != ERROR_SUCCESS)
            return r;
        if (sName.size() + 1 > *lpcchValueName)
            return ERROR_MORE_DATA;
        std::memcpy(lpValueName, sName.c_str(), sName.size() + 1);
        *lpcchValueName = static_cast<DWORD>(sName.size());
        if (lpType)
            *lpType = value.dwType;
        return CopyData(value.sData, lpData, lpcbData);
    });
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD /*lpReserved*/,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    if (lpClass && !lpcchClass)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        OpenKey key;
        KeyInfo info;
        LONG r = UseKey(hKey, KEY_QUERY_VALUE, key);
        if (r == ERROR_SUCCESS)
            r = key.pHive->QueryInfo(key.id, info);
        if (r != ERROR_SUCCESS)
            return r;
        if (lpClass) {
            if (info.sClass.size() + 1 > *lpcchClass) {
                *lpcchClass = static_cast<DWORD>(info.sClass.size());
                return ERROR_MORE_DATA;
            }
            std::memcpy(lpClass, info.sClass.c_str(), info.sClass.size() + 1);
        }
        if (lpcchClass)
            *lpcchClass = static_cast<DWORD>(info.sClass.size());
        const auto put = [](LPDWORD p, DWORD v) {
            if (p)
                *p = v;
        };
        put(lpcSubKeys, info.cSubKeys);
        put(lpcbMaxSubKeyLen, info.cchMaxSubKey);
        put(lpcbMaxClassLen, info.cchMaxClass);
        put(lpcValues, info.cValues);
        put(lpcbMaxValueNameLen, info.cchMaxValueName);
        put(lpcbMaxValueLen, info.cbMaxValue);
        put(lpcbSecurityDescriptor, 0);
        if (lpftLastWriteTime) {
            const auto t = static_cast<uint64_t>(info.llWritten);
            lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(t);
            lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(t >> 32);
        }
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY hKey)
{
    return Guarded([&]() -> LONG { return CloseHandle(hKey); });
}

} // extern "C"
