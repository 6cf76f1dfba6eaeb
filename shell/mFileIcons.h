#pragma once
// File-type icons for the archive list: the image-list key of a file name's type.
#include "shell/cImageList.h"

#include <QString>

// The upper-cased extension of sFileName (".TXT" for readme.txt) once ilsIcons holds, or now
// got, an entry for it: the shell's small icon of that type, its type name as the tag.
// sDefaultKey for a name without a type of its own (no dot, .EXE) and whenever the shell
// gives no icon. Asks the shell once per extension; never raises an error.
QString IconKeyForFile(const QString& sFileName, cImageList& ilsIcons, const QString& sDefaultKey);
