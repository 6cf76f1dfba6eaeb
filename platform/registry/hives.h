#pragma once
// Where the registry keeps its hives, and the controls tests need beyond the Reg* calls.
//
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/corvex/user.hive (default ~/.config/corvex/)
//   HKEY_LOCAL_MACHINE  /var/lib/corvex/machine.hive (the folder is made only when it may be)
//   HKEY_CLASSES_ROOT   the key SOFTWARE\Classes of the machine hive
//
// CRVX_HIVE_DIR, when set, puts both hive files into that one folder.
//
// A hive file, and its journal, are plain files in the hive folder. A link or anything else
// that is not a regular file in their place is renamed to "<file>.corrupt-<UTC time>" (the
// link itself; its target is never touched) and a fresh hive is started; where the folder may
// not be written, the hive is refused with ERROR_CANTOPEN.
//
// A file that is not one of our hives (damaged, a foreign database, our mark on other tables)
// is set aside the same way. A hive is opened on its first use and stays open. Whether it may
// be written is decided then, from the permission bits of its file and folder (so a folder or
// file without any write bit is read-only for root too) and from whether its file system
// takes writes at all; writes into a read-only hive answer ERROR_ACCESS_DENIED. A hive on a
// full disk is read as usual; its writes answer ERROR_DISK_FULL and change nothing. A call
// that another process's transaction keeps waiting past the limit answers ERROR_BUSY.
#include "platform/registry/winreg.h"

#include <chrono>
#include <string>

namespace crvxreg {

// Closes every open hive and invalidates every key handle; the next call reads CRVX_HIVE_DIR,
// XDG_CONFIG_HOME and HOME again and re-checks the permissions. For tests that point the hives
// at a fresh folder, or change a hive's permissions, between cases.
void ResetHives();

// Groups the writes into hRoot's hive (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or
// HKEY_CLASSES_ROOT, which shares the machine's) until the matching EndHiveBatch into one
// transaction: each write is still atomic and is answered as usual, but the batch reaches the
// disk, and other processes, with one commit at its end. A process that dies inside a batch
// loses the batch's writes and nothing else. Batches nest; other processes wait for a running
// batch to end before they write. A hive that may not be written takes the calls and ignores
// them. Keep a batch short: one save.
LONG BeginHiveBatch(HKEY hRoot);
LONG EndHiveBatch(HKEY hRoot);

// How long one registry call waits for other processes' transactions on a hive (30 s unless
// set) before it answers ERROR_BUSY. For tests of a hive that another process keeps locked.
void SetHiveBusyLimit(std::chrono::milliseconds limit);

// The file that holds the hive of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE (HKEY_CLASSES_ROOT
// answers the machine hive's file), as the next open would use it; empty for any other handle.
std::string HiveFilePath(HKEY hRoot);

} // namespace crvxreg
