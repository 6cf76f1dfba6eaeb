#include "dialogs/DialogFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <algorithm>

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

// The largest device pixel ratio of the screens: where it is not 1, glyphs are drawn at more
// pixels than the point size gives at the logical resolution.
qreal DeviceScale()
{
    qreal dScale = 1.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* pScreen : QGuiApplication::screens())
            dScale = std::max(dScale, pScreen->devicePixelRatio());
    return dScale;
}

QFont Sized(const QString& sFamily, double dPoints)
{
    EnsureFamily(sFamily);
    QString sFace = sFamily;
    // A bitmap face comes in a few pixel sizes and is never scaled: at another scale its
    // glyphs stay tiny while the spacing grows. A scalable face of the same kind stands in.
    if (DeviceScale() != 1.0 && QFontDatabase::families().contains(sFamily, Qt::CaseInsensitive)
        && !QFontDatabase::isSmoothlyScalable(sFamily))
        sFace = ScalableStandIn();
    QFont oFont(sFace);
    oFont.setPointSizeF(dPoints);
    return oFont;
}
} // namespace

QString ScalableStandIn()
{
    const QString sTahoma = QStringLiteral("Tahoma");
    if (EnsureFamily(sTahoma) && QFontDatabase::isSmoothlyScalable(sTahoma))
        return sTahoma;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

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
