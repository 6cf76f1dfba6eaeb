#pragma once
// Shared by the file-icon tests: a small picture, and what is left in the temporary folder.
#include "shell/StdPicture.h"
#include "shell/mFileIconsInternal.h"

#include <QDir>
#include <QImage>
#include <QStringList>

namespace fileicons_test {

inline QImage SolidImage(int lSize, Qt::GlobalColor color)
{
    QImage image(lSize, lSize, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Everything named CRVXTEMP* in the temporary folder, dangling links included.
inline QStringList TempLeftovers()
{
    return QDir(mFileIcons::GetTempFolder())
        .entryList({QStringLiteral("CRVXTEMP*")},
                   QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace fileicons_test
