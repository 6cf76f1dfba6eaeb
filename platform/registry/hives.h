#pragma once
// Where the registry keeps its hives, and the one control tests need beyond the Reg* calls.
//
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/corvex/user.hive (default ~/.config/corvex/)
//   HKEY_LOCAL_MACHINE  /var/lib/corvex/machine.hive (the folder is made only when it may be)
//   HKEY_CLASSES_ROOT   the key SOFTWARE\Classes of the machine hive
//
// CRVX_HIVE_DIR, when set, puts both hive files into that one folder.
//
// A hive is opened on its first use and stays open. Whether it may be written is decided then,
// from the permission bits of its file and folder (so a folder or file without any write bit
// is read-only for root too); writes into a read-only hive answer ERROR_ACCESS_DENIED.
#include "platform/registry/winreg.h"

#include <string>

namespace crvxreg {

// Closes every open hive and invalidates every key handle; the next call reads CRVX_HIVE_DIR,
// XDG_CONFIG_HOME and HOME again and re-checks the permissions. For tests that point the hives
// at a fresh folder, or change a hive's permissions, between cases.
void ResetHives();

// The file that holds the hive of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE (HKEY_CLASSES_ROOT
// answers the machine hive's file), as the next open would use it; empty for any other handle.
std::string HiveFilePath(HKEY hRoot);

} // namespace crvxreg
