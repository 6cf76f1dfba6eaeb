#pragma once
// What one archive of a run without the window came to, and how it is printed: lines for a
// person or a script's log, or one JSON document for a pipeline. Members are written as the
// engine reports them, so memory does not grow with the archive: a million members are a
// million lines, not a million records held.
#include "cli/ScriptRequest.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class ProgressLine;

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
    // that had an outcome, folders that were made or found left out.
    int64_t aOutcomes[5] = {};
    int64_t lMembers = 0;
    int64_t lFolders = 0;   // folder members made or found, not in the counts above
    // A listing: its members and their sizes.
    bool bListed = false;
    int64_t lListed = 0;
    int64_t lListedSize = 0;
    int64_t lListedPacked = 0;
};

// Receives a run as it happens. Writes go to standard output; Error() is the first errno of
// a write that failed (0: none), so a full disk or a closed pipe reaches the exit status.
class ReportWriter
{
public:
    virtual ~ReportWriter() = default;
    // Each member of a listing, in archive order.
    virtual void Listed(const ArchiveReport& tReport, const ListedMember& tMember) = 0;
    // How a member of a test or an extraction ended; only those that did not end well
    // unless WantsEveryMember().
    virtual void Member(const ArchiveReport& tReport, const MemberResult& tMember) = 0;
    virtual bool WantsEveryMember() const = 0;
    virtual void ArchiveEnded(const ArchiveReport& tReport) = 0;
    virtual void RunEnded(int iStatus) = 0;
    int Error() const { return m_iError; }

protected:
    void Write(const QByteArray& bytes);
    void Flush();

private:
    int m_iError = 0;
};

// Lines; they clear the progress line first when it shares the terminal.
std::unique_ptr<ReportWriter> MakeLineWriter(ScriptRequest::Mode eMode, ProgressLine& tProgress);
std::unique_ptr<ReportWriter> MakeJsonWriter(ScriptRequest::Mode eMode);
