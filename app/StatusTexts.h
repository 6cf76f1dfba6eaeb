#pragma once
// The status bar's closing lines, made by the window from the engine's figures so that they
// speak the user's language. In English they read exactly as the engine's own.
#include <QCoreApplication>
#include <QString>
#include <cstdint>

class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)

public:
    // "3 members, 1200 bytes, 400 bytes packed (67% saved)".
    static QString ListingTotals(int64_t lMembers, int64_t lUnpacked, int64_t lPacked);
    // Percent saved, rounded half away from zero; 0 for nothing unpacked.
    static int32_t PercentSaved(int64_t lUnpacked, int64_t lPacked);
};
