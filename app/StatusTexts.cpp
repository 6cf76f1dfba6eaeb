/*
 * Builds status bar texts from numbers, member kinds and result codes. The functions are static
 * and keep no state; an empty text from MemberLine means there is nothing to tell.
 */
#include "app/StatusTexts.h"

#include "platform/unzipengine/crvxzip10.h"

int32_t StatusTexts::PercentSaved(int64_t lUnpacked, int64_t lPacked)
{
    if (lUnpacked <= 0)
        return 0;
    // 128 bits keep the product with 100 from overflowing. For 1200 bytes packed to 400, (80000 +
    // 600) / 1200 gives 67. A member that grew from 8 to 9 bytes gives (-100 - 4) / 8 = -13, that
    // is -12.5 rounded away from zero.
    const __int128 lScaled = (static_cast<__int128>(lUnpacked) - lPacked) * 100;
    const __int128 lHalf = lUnpacked / 2;
    return static_cast<int32_t>((lScaled >= 0 ? lScaled + lHalf : lScaled - lHalf) / lUnpacked);
}

bool StatusTexts::EngineLinesShown()
{
    // Untranslated, tr returns the long marker itself, which differs from "window", so the answer
    // is true.
    return tr("ENGINE_LINES", "\"engine\": the status bar shows the engine's English lines while a call runs; "
                              "\"window\": it keeps the window's own texts")
           != QLatin1String("window");
}

QString StatusTexts::MemberLine(const QString& sName, MemberKind eKind, bool bTest, bool bFoldersMade)
{
    QString sShown = sName;
    if (eKind == MemberKind::Folder) {
        if (bTest || !bFoldersMade)
            return {};
        // "a\b\" is shown as "a\b"; a name made of separators alone ends up empty and gives no
        // line.
        while (sShown.endsWith(QLatin1Char('\\')) || sShown.endsWith(QLatin1Char('/')))
            sShown.chop(1);
    }
    if (sShown.isEmpty())
        return {};
    if (bTest)
        return tr("Testing: %1 OK").arg(sShown);
    switch (eKind) {
    case MemberKind::Folder: return tr("Creating folder: %1").arg(sShown);
    case MemberKind::Link: return tr("Linking: %1").arg(sShown);
    case MemberKind::File: break;
    }
    return tr("Extracting: %1").arg(sShown);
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
    // Both texts go in with one arg call, so a "%1" or "%2" inside the engine's line is not taken
    // for a placeholder.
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
