#pragma once
// The process's open hives and key handles. Every Reg* call holds the lock for its whole run.
#include "platform/registry/Hive.h"

#include <mutex>

namespace crvxreg {

// What a key handle stands for: a key of one hive and the rights it was opened with.
struct OpenKey {
    Hive* pHive = nullptr;
    KeyId id = 0;
    REGSAM samGranted = 0;
};

// Rights that change a key; a read-only hive grants none of them.
inline constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

std::mutex& RegistryLock();

bool IsPredefined(HKEY hKey);

// The key behind hKey: a predefined root (opening its hive on first use) or a handle from
// NewHandle. HKEY_CLASSES_ROOT stands for SOFTWARE\Classes of the machine hive, made when the
// hive may be written and missing otherwise (ERROR_FILE_NOT_FOUND).
LONG ResolveHandle(HKEY hKey, OpenKey& key);

HKEY NewHandle(const OpenKey& key);
LONG CloseHandle(HKEY hKey);

} // namespace crvxreg
