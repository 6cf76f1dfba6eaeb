#pragma once
// Direct looks at what the registry holds, below cRegistry, for checking what it stored.
#include "platform/registry/winreg.h"

#include <optional>
#include <string>

struct RawValue {
    DWORD dwType = 0;
    std::string data;
    bool operator==(const RawValue&) const = default;
};

inline std::optional<RawValue> ReadRaw(HKEY hRoot, const char* sKey, const char* sName)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(hRoot, sKey, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue v;
    DWORD cb = 0;
    LONG r = RegQueryValueExA(h, sName, nullptr, &v.dwType, nullptr, &cb);
    if (r == ERROR_SUCCESS) {
        v.data.resize(cb);
        r = RegQueryValueExA(h, sName, nullptr, &v.dwType, reinterpret_cast<BYTE*>(v.data.data()), &cb);
    }
    RegCloseKey(h);
    if (r != ERROR_SUCCESS)
        return std::nullopt;
    return v;
}

inline bool WriteRaw(HKEY hRoot, const char* sKey, const char* sName, DWORD dwType,
                     const std::string& data)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(hRoot, sKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExA(h, sName, 0, dwType, reinterpret_cast<const BYTE*>(data.data()),
                                  static_cast<DWORD>(data.size()));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

// Every value below sKey, counted through all its subkeys.
inline int CountValuesBelow(HKEY hRoot, const std::string& sKey)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(hRoot, sKey.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 0;
    DWORD cValues = 0, cSub = 0;
    RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &cSub, nullptr, nullptr, &cValues, nullptr,
                     nullptr, nullptr, nullptr);
    int n = static_cast<int>(cValues);
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(h, i, name, sizeof name) == ERROR_SUCCESS; ++i)
        n += CountValuesBelow(hRoot, sKey.empty() ? std::string(name) : sKey + "\\" + name);
    RegCloseKey(h);
    return n;
}
