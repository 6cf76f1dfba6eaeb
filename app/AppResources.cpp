#include "app/AppResources.h"

#include <QIcon>
#include <QtCore/qglobal.h>

void InitAppResources()
{
    static const bool bDone = [] {
        Q_INIT_RESOURCE(corvex);
        return true;
    }();
    (void)bDone;
}

QIcon AppIcon()
{
    InitAppResources();
    QIcon icon(QStringLiteral(":/corvex/corvex.svg"));
    // Without Qt's SVG icon engine the drawing gives no sizes at all.
    if (icon.availableSizes().isEmpty() && icon.pixmap(32, 32).isNull())
        icon = QIcon(QStringLiteral(":/corvex/corvex32.png"));
    return icon;
}
