#pragma once
// Shared by the file-icon tests: a small picture, and what is left in the temporary folder.
#include "shell/StdPicture.h"
#include "shell/mFileIconsInternal.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

namespace fileicons_test {

inline QImage SolidImage(int lSize, Qt::GlobalColor color)
{
    QImage image(lSize, lSize, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// While alive, the temporary folder lies in a runtime folder of its own, so that tests
// running at the same time never see each other's files. With bUnusable a link to another
// folder is planted where the private folder would be, so that none can be made.
class ScopedRuntimeDir
{
public:
    explicit ScopedRuntimeDir(bool bUnusable = false) : m_sOld(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (bUnusable)
            QFile::link(m_Elsewhere.path(), m_Runtime.filePath(QStringLiteral("corvex")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
    }
    ~ScopedRuntimeDir() { qputenv("XDG_RUNTIME_DIR", m_sOld); }
    ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
    ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

    // Where the planted link points.
    QString Elsewhere() const { return m_Elsewhere.path(); }

private:
    QByteArray m_sOld;
    QTemporaryDir m_Runtime;
    QTemporaryDir m_Elsewhere;
};

// Everything named CRVXTEMP* in the temporary folder, dangling links included.
inline QStringList TempLeftovers()
{
    return QDir(mFileIcons::GetTempFolder())
        .entryList({QStringLiteral("CRVXTEMP*")},
                   QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace fileicons_test
