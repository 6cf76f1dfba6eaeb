#include "app/AppResources.h"

#include <QtCore/qglobal.h>

void InitAppResources()
{
    static const bool bDone = [] {
        Q_INIT_RESOURCE(corvex);
        return true;
    }();
    (void)bDone;
}
