#pragma once
// The inner operations of IconKeyForFile, open to its tests.
#include "shell/StdPicture.h"

#include <QString>

#include <cstdint>

namespace mFileIcons {

// The user's temporary folder as the system reports it; CorvexError with the system's
// error number when it cannot.
QString GetTempFolder();

// sFolder + the separator when sFolder does not end in one + "CRVXTEMP" + sKey.
// CorvexError when the path is too long for the system or sKey holds a separator.
QString TempFilePath(const QString& sFolder, const QString& sKey);

// Creates sPath holding the 4 bytes "TEMP". Fails (CorvexError) when anything exists at
// sPath, a link included: the file is made new, never opened through a name found there.
void WriteTempFile(const QString& sPath);

// Deletes the file (or link) sPath; every failure is ignored.
void DeleteFileQuietly(const QString& sPath) noexcept;

// The shell's icon for the file; lSize 2 the large one, anything else the small one.
StdPicture FileIconPicture(const QString& sPath, int32_t lSize);

// The shell's type description of the file; empty when it has none.
QString FileTypeName(const QString& sPath);

// A picture that owns hIcon; none for a zero handle.
StdPicture IconToPicture(HICON hIcon);

} // namespace mFileIcons
