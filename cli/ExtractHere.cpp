/*
 * Picks the folder an archive is extracted into. ExtractHereFolder looks for one top folder shared
 * by the member paths. If there is one and its name is free beside the archive, the archive's own
 * directory is the answer. Otherwise MakeNewFolder creates a folder named by FolderNameFor. Only
 * that second way touches the disk, and bMadeFolder tells the caller which one was taken.
 */
#include "cli/ExtractHere.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The parts of a member path as the engine walks it: both separators, no empty or "." parts.
QStringList PartsOf(const QString& sPath)
{
    // "a//./b\c" gives a, b, c; ".." stays in, for SingleTopFolder to turn down.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList v = sPath.split(separators, Qt::SkipEmptyParts);
    v.removeAll(QStringLiteral("."));
    return v;
}

bool Taken(const QString& sPath)
{
    // lstat does not follow links, so a dangling link counts as taken too, as does a path that
    // fails with anything but ENOENT.
    struct stat st{};
    return lstat(QFile::encodeName(sPath).constData(), &st) == 0 || errno != ENOENT;
}

} // namespace

QString SingleTopFolder(const QStringList& vPaths)
{
    QString sTop;
    for (const QString& sPath : vPaths) {
        const QStringList vParts = PartsOf(sPath);
        if (vParts.isEmpty())
            continue;
        // "photos/" and "photos" both have one part; only the trailing separator tells a folder
        // from a file at the top.
        const bool bFolder = sPath.endsWith(QLatin1Char('/')) || sPath.endsWith(QLatin1Char('\\'));
        if ((vParts.size() == 1 && !bFolder) || vParts.first() == QLatin1String(".."))
            return {}; // a file at the top, or a name the engine refuses anyway
        if (sTop.isEmpty())
            sTop = vParts.first();
        else if (sTop != vParts.first())
            return {};
    }
    return sTop;
}

QString FolderNameFor(const QString& sArchive)
{
    const QFileInfo info(sArchive);
    QString sName = info.completeBaseName();
    // ".zip" has nothing before its last dot, so the whole file name serves.
    if (sName.isEmpty())
        sName = info.fileName();
    return sName;
}

QString MakeNewFolder(const QString& sParent, const QString& sName, QString& sError)
{
    for (int i = 1; i < 10000; ++i) {
        const QString sTry = i == 1 ? sName : QStringLiteral("%1 (%2)").arg(sName).arg(i);
        const QString sPath = QDir(sParent).filePath(sTry);
        // mkdir itself is the test for a free name: checking first would leave a gap in which
        // another process could take it.
        if (mkdir(QFile::encodeName(sPath).constData(), 0777) == 0)
            return sPath;
        if (errno != EEXIST) {
            sError = QCoreApplication::translate("Script", "cannot make the folder %1: %2")
                         .arg(sPath, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
    }
    sError = QCoreApplication::translate("Script", "cannot make a new folder named after %1 in %2")
                 .arg(sName, sParent);
    return {};
}

QString ExtractHereFolder(const QString& sArchive, const QStringList& vPaths, bool bFlat, bool& bMadeFolder,
                          QString& sError)
{
    bMadeFolder = false;
    const QString sParent = QFileInfo(sArchive).absolutePath();
    const QString sTop = bFlat ? QString() : SingleTopFolder(vPaths);
    if (!sTop.isEmpty() && !Taken(QDir(sParent).filePath(sTop)))
        return sParent;
    const QString sFolder = MakeNewFolder(sParent, FolderNameFor(sArchive), sError);
    bMadeFolder = !sFolder.isEmpty();
    return sFolder;
}
