#pragma once
// The status bar's texts about a listing and its lines about members, made by the window from
// what the engine reports so that they speak the user's language (the closing line of an
// extraction or a test is ClosingLine's). In English the engine's own lines about members
// show, and the listing's totals read exactly as the engine's. The window's lines about
// members come from how each member ended and what kind it is, never from the engine's words.
#include <QCoreApplication>
#include <QString>
#include <cstdint>

class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)

public:
    // "3 members, 1200 bytes, 400 bytes packed (67% saved)".
    static QString ListingTotals(int64_t lMembers, int64_t lUnpacked, int64_t lPacked);
    // True when the engine's own English words are the user's: the status bar shows its lines
    // while a call runs, and the failure box its reasons alone. A translation turns them off
    // by translating this marker to "window" (as Qt's QT_LAYOUT_DIRECTION marker works).
    static bool EngineLinesShown();
    // What a member that went well is, for its line.
    enum class MemberKind { File, Folder, Link };
    // The window's own line, in the user's language, for a member that went well in a test
    // (bTest) or an extraction: "Extracting: a\b.txt", "Testing: a\b.txt OK", "Creating
    // folder: a\b", "Linking: a\l". sName is the member's name as the archive object gives
    // it, a folder's with its trailing separator. Empty where nothing was done to tell: a
    // folder in a test, or one not made because the extraction keeps no folders.
    static QString MemberLine(const QString& sName, MemberKind eKind, bool bTest, bool bFoldersMade);
    // What a call's engine result says when the window has no closing line of its own (an
    // archive that cannot be read): sEngineLine, the engine's last line, follows as the
    // detail. The engine's line alone for a result that tells nothing more.
    static QString ResultLine(int32_t lResult, const QString& sEngineLine);
    // Percent saved, rounded half away from zero; 0 for nothing unpacked.
    static int32_t PercentSaved(int64_t lUnpacked, int64_t lPacked);
};
