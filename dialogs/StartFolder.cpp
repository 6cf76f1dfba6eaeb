#include "dialogs/StartFolder.h"

#include <QDir>
#include <QFileInfo>

QString ExtractStartFolder(const QString& sProgramFolder)
{
    const QFileInfo oFolder(sProgramFolder);
    const QFile::Permissions eWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (oFolder.isDir() && oFolder.isWritable() && (oFolder.permissions() & eWrite))
        return sProgramFolder;
    return QDir::homePath();
}
