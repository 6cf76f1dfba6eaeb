#pragma once
// A key handle that closes itself, and creating one in a single call.
#include "platform/registry/winreg.h"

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
