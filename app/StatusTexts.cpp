#include "app/StatusTexts.h"

int32_t StatusTexts::PercentSaved(int64_t lUnpacked, int64_t lPacked)
{
    if (lUnpacked <= 0)
        return 0;
    const __int128 lScaled = (static_cast<__int128>(lUnpacked) - lPacked) * 100;
    const __int128 lHalf = lUnpacked / 2;
    return static_cast<int32_t>((lScaled >= 0 ? lScaled + lHalf : lScaled - lHalf) / lUnpacked);
}

bool StatusTexts::EngineLinesShown()
{
    return tr("ENGINE_LINES", "\"engine\": the status bar shows the engine's English lines while a call runs; "
                              "\"window\": it keeps the window's own texts")
           != QLatin1String("window");
}

QString StatusTexts::ListingTotals(int64_t lMembers, int64_t lUnpacked, int64_t lPacked)
{
    const QString sMembers = lMembers == 1 ? tr("1 member") : tr("%1 members").arg(lMembers);
    return tr("%1, %2 bytes, %3 bytes packed (%4% saved)")
        .arg(sMembers)
        .arg(lUnpacked)
        .arg(lPacked)
        .arg(PercentSaved(lUnpacked, lPacked));
}
