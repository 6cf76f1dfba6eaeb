#include "app/StatusTexts.h"

#include "platform/unzipengine/crvxzip10.h"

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

QString StatusTexts::MemberLine(const QString& sEngineLine)
{
    // The engine's fixed forms of these lines: a prefix, the member's name (control
    // characters already written out) and, for a test, a suffix.
    struct Form {
        QLatin1String sPrefix;
        QLatin1String sSuffix;
        const char* sText;
    };
    static constexpr Form kForms[] = {
        {QLatin1String(" extracting: "), QLatin1String(""), QT_TR_NOOP("Extracting: %1")},
        {QLatin1String("    testing: "), QLatin1String("  OK"), QT_TR_NOOP("Testing: %1 OK")},
        {QLatin1String("   creating: "), QLatin1String(""), QT_TR_NOOP("Creating folder: %1")},
        {QLatin1String("    linking: "), QLatin1String(""), QT_TR_NOOP("Linking: %1")},
    };
    for (const Form& f : kForms) {
        if (!sEngineLine.startsWith(f.sPrefix) || !sEngineLine.endsWith(f.sSuffix)
            || sEngineLine.size() <= f.sPrefix.size() + f.sSuffix.size())
            continue;
        const qsizetype lName = sEngineLine.size() - f.sPrefix.size() - f.sSuffix.size();
        return tr(f.sText).arg(sEngineLine.mid(f.sPrefix.size(), lName));
    }
    return {};
}

QString StatusTexts::ResultLine(int32_t lResult, const QString& sEngineLine)
{
    QString sResult;
    switch (lResult) {
    case EngineDamaged:
        sResult = tr("The archive is damaged");
        break;
    case EngineNotFound:
        sResult = tr("The archive is missing, cannot be read or is no ZIP archive");
        break;
    case EngineBadParameter:
        sResult = tr("The unzip engine refused the request");
        break;
    case EngineNoMatch:
        sResult = tr("No member matches");
        break;
    case EnginePassword:
        sResult = tr("A password was not given, or was wrong");
        break;
    case EngineWriteFailed:
        sResult = tr("Could not be written, or memory ran out");
        break;
    default:
        return sEngineLine;
    }
    return tr("%1 (%2)").arg(sResult, sEngineLine);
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
