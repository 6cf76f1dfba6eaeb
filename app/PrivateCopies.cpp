/*
 * Keeps a temporary folder for the life of the object and hands out numbered subfolders in it. The
 * constructor may end without a folder; Root and NewFolder then return empty strings, which
 * callers must check. MakeReadOnly and TopLevel are static and work on whatever folder they are
 * given.
 */
#include "app/PrivateCopies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString BaseFolder()
{
    const QString sRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!sRuntime.isEmpty() && QFileInfo(sRuntime).isDir() && QFileInfo(sRuntime).isWritable())
        return sRuntime;
    const QString sCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDir().mkpath(sCache);
    return sCache;
}

} // namespace

PrivateCopies::PrivateCopies()
{
    // QTemporaryDir makes it 0700 and removes it, copies and all, when it goes.
    m_pRoot = std::make_unique<QTemporaryDir>(BaseFolder() + QStringLiteral("/corvex-XXXXXX"));
    if (!m_pRoot->isValid())
        m_pRoot.reset();
}

PrivateCopies::~PrivateCopies()
{
    if (!m_pRoot)
        return;
    // Read-only folders would keep their files from being removed.
    QDirIterator it(m_pRoot->path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // This body runs before m_pRoot is destroyed, so the folders are writable by the time
    // QTemporaryDir removes them.
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString PrivateCopies::Root() const { return m_pRoot ? m_pRoot->path() : QString(); }

QString PrivateCopies::NewFolder()
{
    if (!m_pRoot)
        return QString();
    // The counter goes up even when mkdir fails, so a number is not tried twice.
    const QString sFolder = m_pRoot->filePath(QString::number(++m_nFolders));
    if (!QDir().mkdir(sFolder))
        return QString();
    return sFolder;
}

void PrivateCopies::MakeReadOnly(const QString& sFolder)
{
    // Links are passed over because setting permissions would follow them to their target, which
    // may lie outside sFolder.
    QDirIterator it(sFolder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString sPath = it.next();
        // Only the write bits go: 0644 becomes 0444 and 0755 becomes 0555.
        QFile::setPermissions(sPath, QFile::permissions(sPath)
                                         & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                                             | QFileDevice::WriteOther));
    }
}

QStringList PrivateCopies::TopLevel(const QString& sFolder)
{
    QStringList v;
    const QDir dir(sFolder);
    // Hidden brings in dot files, and System brings in links whose target does not exist.
    for (const QString& sName : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name))
        v << dir.absoluteFilePath(sName);
    return v;
}
