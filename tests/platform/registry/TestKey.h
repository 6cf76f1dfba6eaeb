#pragma once
// A key handle that closes itself, creating one in a single call, and text values written and
// read back in one call each.
#include "platform/registry/winreg.h"

#include <string>

struct Key {
    HKEY h = nullptr;
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (h)
            RegCloseKey(h);
    }
};

inline LONG Create(HKEY hRoot, const char* sPath, Key& key, REGSAM sam = KEY_ALL_ACCESS,
                   DWORD* pDisp = nullptr)
{
    DWORD disp = 0;
    return RegCreateKeyExA(hRoot, sPath, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr,
                           &key.h, pDisp ? pDisp : &disp);
}

inline LONG SetText(HKEY h, const char* sName, const std::string& s)
{
    return RegSetValueExA(h, sName, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                          static_cast<DWORD>(s.size() + 1));
}

// The value's text, or "<no key>" / "<no value>" when it is not there.
inline std::string ReadText(HKEY hRoot, const char* sPath, const char* sName)
{
    Key k;
    if (RegOpenKeyExA(hRoot, sPath, 0, KEY_QUERY_VALUE, &k.h) != ERROR_SUCCESS)
        return "<no key>";
    char buf[256] = {};
    DWORD cb = sizeof buf - 1;
    if (RegQueryValueExA(k.h, sName, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb)
        != ERROR_SUCCESS)
        return "<no value>";
    return std::string(buf);
}
