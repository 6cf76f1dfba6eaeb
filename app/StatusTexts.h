#pragma once
// The status bar's texts about a listing, made by the window from the engine's figures so
// that they speak the user's language (the closing line of an extraction or a test is
// ClosingLine's). In English they read exactly as the engine's own.
#include <QCoreApplication>
#include <QString>
#include <cstdint>

class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)

public:
    // "3 members, 1200 bytes, 400 bytes packed (67% saved)".
    static QString ListingTotals(int64_t lMembers, int64_t lUnpacked, int64_t lPacked);
    // True when the status bar shows the engine's own lines while a call runs: they are
    // English, the texts the English window shows. A translation turns them off by
    // translating this marker to "window" (as Qt's QT_LAYOUT_DIRECTION marker works).
    static bool EngineLinesShown();
    // Percent saved, rounded half away from zero; 0 for nothing unpacked.
    static int32_t PercentSaved(int64_t lUnpacked, int64_t lPacked);
};
