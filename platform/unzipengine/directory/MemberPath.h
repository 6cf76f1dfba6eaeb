// Where a member may be written: the archive's name turned into a path below the extract
// folder, or a reason why it may not be written at all.
#pragma once

#include <string>
#include <string_view>

namespace crvx {

// Both "/" and "\" separate folders (archives made on Windows use either). Names that are
// absolute, start with a drive letter, hold a NUL byte or step up with ".." are refused;
// empty and "." parts are dropped; names of 4096 bytes or more, or of more than 1024
// parts, are refused too. Returns false and the reason in sWhy when refused.
// sOut gets the relative path with "/" separators; with bKeepFolders false only the last
// part is kept.
bool MakeTargetPath(std::string_view sName, bool bKeepFolders, bool bSpaceToUnderscore,
                    std::string& sOut, std::string& sWhy);

// True when a link placed at sLinkPath (relative to the extract folder) with the given
// target stays inside the folder by its text: relative, no "\" or NUL, and its ".." parts
// all leading and climbing no higher than the folder. Links the target passes through are
// TargetFolder's to check.
bool LinkStaysInside(std::string_view sLinkPath, std::string_view sTarget);

}  // namespace crvx
