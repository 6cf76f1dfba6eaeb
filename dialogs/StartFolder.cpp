#include "dialogs/StartFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where an installed program lives: folders of the system, whoever may write them (root
// may write /usr/bin, and must still not get it offered as a place for extracted files).
bool IsSystemFolder(const QString& sFolder)
{
    static const char* const kPrefixes[] = {"/usr", "/opt", "/bin", "/sbin", "/lib", "/lib32", "/lib64",
                                            "/libx32", "/etc", "/var", "/snap", "/app", "/nix/store",
                                            "/gnu/store"};
    const QString sCanonical = QFileInfo(sFolder).canonicalFilePath();
    const QString sPath = QDir::cleanPath(sCanonical.isEmpty() ? QDir(sFolder).absolutePath() : sCanonical);
    for (const char* sPrefix : kPrefixes) {
        const QLatin1String prefix(sPrefix);
        if (sPath == prefix || sPath.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

QString ExtractStartFolder(const QString& sProgramFolder)
{
    const QFileInfo oFolder(sProgramFolder);
    const QFile::Permissions eWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (oFolder.isDir() && oFolder.isWritable() && (oFolder.permissions() & eWrite)
        && !IsSystemFolder(sProgramFolder))
        return sProgramFolder;
    return QDir::homePath();
}
