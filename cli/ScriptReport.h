#pragma once
// What one archive of a run without the window came to, and how it is printed: lines for a
// person or a script's log, or one JSON document for a pipeline.
#include "cli/ScriptRequest.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

// How one member ended (a test or an extraction).
struct MemberResult {
    QString sName;          // the archive path, "/" separators
    int32_t eOutcome = 0;   // MemberOutcome
    int32_t eResult = 0;    // EngineResult
    QString sReason;        // the engine's words; empty when it went well
};

// One member of a listing.
struct ListedMember {
    QString sName;          // the archive path, "/" separators
    int64_t lSize = 0;
    int64_t lPacked = 0;
    QDateTime dModified;    // local time, as the archive gives it; invalid when it has none
    QString sMethod;
    uint32_t lCRC = 0;
    bool bEncrypted = false;
    int32_t eEncryption = 0; // MemberEncryption; None also when the engine did not say which
    bool bLink = false;
    QString sLinkTarget;
};

struct ArchiveReport {
    QString sArchive;
    QString sFolder;        // an extraction's target
    int iStatus = 0;        // ExitStatus
    QString sReason;        // why the archive as a whole failed; empty otherwise
    QString sNameEncoding;  // the encoding used for names without the UTF-8 flag
    // Counts by MemberOutcome (done, kept, declined, failed, stopped) and of every member
    // that had an outcome, folders that were made or found left out; vMembers holds all of
    // those for JSON, else only those that did not end well.
    int64_t aOutcomes[5] = {};
    int64_t lMembers = 0;
    int64_t lFolders = 0;            // folder members made or found, not in the counts above
    int64_t lFailedWarnings = 0;     // failed members whose result is a warning (skipped)
    std::vector<MemberResult> vMembers;
    std::vector<ListedMember> vListed;
    bool bListed = false;
};

// The lines for one archive, each ending in "\n".
QString ReportLines(ScriptRequest::Mode eMode, const ArchiveReport& tReport);
// The whole run as one JSON document.
QByteArray ReportJson(ScriptRequest::Mode eMode, const std::vector<ArchiveReport>& vReports, int iStatus);
