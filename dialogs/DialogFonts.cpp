#include "dialogs/DialogFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace dialogfonts {

namespace {
const char* const kFontFolder = "/usr/share/wine/fonts/";

QString FileOf(const QString& sFamily)
{
    static const QHash<QString, QString> kFiles = {
        {QStringLiteral("tahoma"), QStringLiteral("tahoma.ttf")},
        {QStringLiteral("marlett"), QStringLiteral("marlett.ttf")},
        {QStringLiteral("ms sans serif"), QStringLiteral("ms_sans_serif.ttf")},
    };
    return kFiles.value(sFamily.toLower());
}

QFont Sized(const QString& sFamily, double dPoints)
{
    EnsureFamily(sFamily);
    QFont oFont(sFamily);
    oFont.setPointSizeF(dPoints);
    return oFont;
}
} // namespace

bool EnsureFamily(const QString& sFamily)
{
    if (QFontDatabase::families().contains(sFamily, Qt::CaseInsensitive))
        return true;
    const QString sFile = FileOf(sFamily);
    if (sFile.isEmpty())
        return false;
    const QString sPath = QString::fromLatin1(kFontFolder) + sFile;
    if (!QFile::exists(sPath))
        return false;
    return QFontDatabase::addApplicationFont(sPath) >= 0
        && QFontDatabase::families().contains(sFamily, Qt::CaseInsensitive);
}

QFont Tahoma() { return Sized(QStringLiteral("Tahoma"), 8.25); }
QFont MsSansSerif() { return Sized(QStringLiteral("MS Sans Serif"), 8.25); }

} // namespace dialogfonts
