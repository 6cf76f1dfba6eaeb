// SHGetFileInfoA over the shared MIME database and the icon theme.
#include "platform/shellinfo/IconImage.h"
#include "platform/shellinfo/LastErrorCodes.h"
#include "platform/shellinfo/ShellInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Without a desktop session (offscreen, or a bare window manager) Qt knows no icon theme:
// look in the system's icon folder, with breeze, which names the specific MIME icons.
void EnsureIconTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString sSystemIcons = QStringLiteral("/usr/share/icons");
        QStringList paths = QIcon::themeSearchPaths();
        if (!paths.contains(sSystemIcons)) {
            paths.append(sSystemIcons);
            QIcon::setThemeSearchPaths(paths);
        }
        const QString sTheme = QIcon::themeName();
        if (sTheme.isEmpty() || sTheme == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("breeze"));
    });
}

// The last resort: a plain sheet of paper with a folded corner.
QImage OwnFileImage(int lSize)
{
    QImage image(lSize, lSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal m = lSize / 8.0;
    const qreal fold = lSize / 4.0;
    const QPointF sheet[] = {{m * 1.5, m * 0.5},
                             {lSize - m * 1.5 - fold, m * 0.5},
                             {lSize - m * 1.5, m * 0.5 + fold},
                             {lSize - m * 1.5, lSize - m * 0.5},
                             {m * 1.5, lSize - m * 0.5}};
    painter.setPen(QPen(QColor(96, 96, 96), 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet, 5);
    painter.drawLine(sheet[1], QPointF(sheet[1].x(), sheet[2].y()));
    painter.drawLine(QPointF(sheet[1].x(), sheet[2].y()), sheet[2]);
    return image;
}

// Exactly lSize x lSize: an icon that only comes smaller is centred, a larger one scaled.
QImage FitImage(const QImage& source, int lSize)
{
    if (source.width() == lSize && source.height() == lSize)
        return source;
    const QImage scaled = source.width() > lSize || source.height() > lSize
        ? source.scaled(lSize, lSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : source;
    QImage image(lSize, lSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage((lSize - scaled.width()) / 2, (lSize - scaled.height()) / 2, scaled);
    return image;
}

// The largest device pixel ratio of the screens; 1 without Qt's GUI side.
qreal DeviceScale()
{
    qreal dScale = 1.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* pScreen : QGuiApplication::screens())
            dScale = std::max(dScale, pScreen->devicePixelRatio());
    return dScale;
}

// lSize x lSize in the window's units, with as many pixels as the screens draw for them (32 x
// 32 for a small icon at scale 2), so the icon stays sharp.
QImage TypeIconImage(const QMimeType& mime, int lSize)
{
    const qreal dScale = DeviceScale();
    const int lPixels = qRound(lSize * dScale);
    QImage image;
    // Icons are drawn by Qt's GUI side; without it there is only our own picture.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        EnsureIconTheme();
        for (const QString& sName : {mime.iconName(), mime.genericIconName()}) {
            const QIcon icon = QIcon::fromTheme(sName);
            if (icon.isNull())
                continue;
            image = icon.pixmap(QSize(lPixels, lPixels), 1.0).toImage();
            if (!image.isNull())
                break;
        }
    }
    image = image.isNull() ? OwnFileImage(lPixels) : FitImage(image, lPixels);
    image.setDevicePixelRatio(dScale);
    return image;
}

// Copies sText into a zero-terminated field of lFieldSize bytes, cut before a character
// that does not fit whole.
void CopyTypeName(const QString& sText, char* pField, size_t lFieldSize)
{
    std::memset(pField, 0, lFieldSize);
    const QByteArray bytes = sText.toLocal8Bit();
    size_t n = std::min(static_cast<size_t>(bytes.size()), lFieldSize - 1);
    // A UTF-8 continuation byte at the cut means the character would be split.
    while (n > 0 && n < static_cast<size_t>(bytes.size())
           && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(pField, bytes.constData(), n);
}

} // namespace

DWORD_PTR SHGetFileInfoA(const char* pszPath, DWORD /*dwFileAttributes*/, SHFILEINFOA* psfi,
                         UINT cbFileInfo, UINT uFlags)
{
    if (!pszPath || !*pszPath || !psfi || cbFileInfo < sizeof(SHFILEINFOA)) {
        SetLastError(shellinfo::kErrorInvalidParameter);
        return 0;
    }
    const QString sPath = QFile::decodeName(pszPath);
    const QFileInfo info(sPath);
    if (!info.exists()) {
        SetLastError(shellinfo::kErrorFileNotFound);
        return 0;
    }
    std::memset(psfi, 0, sizeof(SHFILEINFOA));
    // By name first; the content decides where the name says nothing or is ambiguous.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchDefault);
    if (uFlags & SHGFI_TYPENAME)
        CopyTypeName(mime.comment(), psfi->szTypeName, sizeof psfi->szTypeName);
    if (uFlags & SHGFI_ICON) {
        const int lSize = (uFlags & SHGFI_SMALLICON) ? 16 : 32;
        psfi->hIcon = CreateIconFromImage(TypeIconImage(mime, lSize));
        if (!psfi->hIcon)
            return 0;
    }
    return 1;
}
