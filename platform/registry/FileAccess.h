#pragma once
// Whether the process may write a hive's file or folder. Root passes every access() check, so
// the permission bits decide as well: a file or folder with no write bit is never written.
#include <string>

namespace crvxreg {

bool PathExists(const std::string& sPath);
// A regular file itself, not a link to one.
bool IsRegularFile(const std::string& sPath);
bool MayWriteFile(const std::string& sPath);
bool MayWriteFolder(const std::string& sPath);

} // namespace crvxreg
