#include "cli/ArchiveRun.h"

#include "archive/cUnzip.h"
#include "cli/ExitStatus.h"
#include "cli/ExtractHere.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLine.h"
#include "cli/StopSignal.h"
#include "common/CorvexError.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The texts of this file, for the translation.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(Script)
};

// Engine lines kept for the reason of an archive that failed as a whole: its first words say
// why, and a damaged archive can print one line per member.
constexpr int kKeptLines = 20;

// The engine's result when nothing about single members explains it.
int StatusOfResult(int32_t lResult)
{
    switch (lResult) {
    case EngineDamaged: return ExitStatus::kDamaged;
    case EngineNotFound: return ExitStatus::kCannotOpen;
    case EngineBadParameter: return ExitStatus::kUsage;
    case EnginePassword: return ExitStatus::kPassword;
    case EngineWriteFailed: return ExitStatus::kWriteFailed;
    default: return ExitStatus::kOk; // warnings come from the members that caused them
    }
}

int StatusOfMember(int32_t eOutcome, int32_t eResult)
{
    switch (eOutcome) {
    case MemberDone:
    case MemberKept: // kept as the options say: what was asked for
        return ExitStatus::kOk;
    case MemberDeclined: return ExitStatus::kPassword;
    case MemberStopped: return ExitStatus::kInterrupted;
    default: break;
    }
    switch (eResult) {
    case EngineWarning: return ExitStatus::kWarnings;
    case EnginePassword: return ExitStatus::kPassword;
    case EngineWriteFailed: return ExitStatus::kWriteFailed;
    default: return ExitStatus::kDamaged;
    }
}

QString WithSlashes(QString s)
{
    return s.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

class Sink final : public cUnzipEvents, public cUnzipOutcomes
{
public:
    Sink(cUnzip& cArchive, ArchiveReport& tReport, PasswordSource& tPasswords, ProgressLine& tProgress,
         ReportWriter& tWriter)
        : m_cArchive(cArchive), m_tReport(tReport), m_tPasswords(tPasswords), m_tProgress(tProgress), m_tWriter(tWriter)
    {
    }

    void Cancel(const QString& sMsg, bool& bCancel) override
    {
        if (m_tProgress.Shown())
            m_tProgress.SetMember(WithSlashes(sMsg));
        bCancel = StopSignal::Stopped();
    }
    void OverWritePrompt(const QString&, int32_t& eResponse) override { eResponse = OverwriteNo; }
    void PasswordRequest(QString& sPassword, bool& bCancel) override
    {
        ProgressLine::Pause pause(m_tProgress);
        const std::optional<QString> sGiven =
            m_tPasswords.Ask(m_tReport.sArchive, WithSlashes(m_cArchive.PasswordMember()), m_cArchive.PasswordPrompt());
        if (sGiven && !StopSignal::Stopped())
            sPassword = *sGiven;
        else
            bCancel = true;
        // Ctrl+C at the prompt declines the request, and the engine reports the member as
        // declined for want of a password: it was the stop that ended it.
        m_bStoppedAtPrompt = StopSignal::Stopped();
    }
    void Progress(int32_t, const QString& sMsg) override
    {
        if (m_vLines.size() >= kKeptLines)
            return;
        // The binding turns every "/" of a line into "\"; paths here are shown as given. A line
        // that begins with the archive's path says so once already.
        QString sLine = WithSlashes(sMsg);
        const QString sPrefix = m_tReport.sArchive + QStringLiteral(": ");
        if (sLine.startsWith(sPrefix))
            sLine.remove(0, sPrefix.size());
        m_vLines << sLine;
    }
    void MemberOutcome(const MemberOutcomeReport& tReport) override
    {
        const bool bStoppedAtPrompt = m_bStoppedAtPrompt && tReport.eOutcome == MemberDeclined;
        m_bStoppedAtPrompt = false;
        const int32_t eOutcome = bStoppedAtPrompt ? MemberStopped : tReport.eOutcome;
        const int32_t eResult = bStoppedAtPrompt ? EngineStopped : tReport.eResult;
        // A folder that is there as it should be is no news: the counts are of files and
        // links, as the listing's are.
        if (eOutcome == MemberDone && !tReport.sName.empty() && tReport.sName.back() == '/') {
            ++m_tReport.lFolders;
            return;
        }
        if (eOutcome >= 0 && eOutcome < static_cast<int32_t>(std::size(m_tReport.aOutcomes)))
            ++m_tReport.aOutcomes[eOutcome];
        ++m_tReport.lMembers;
        m_iMembers = ExitStatus::Worse(m_iMembers, StatusOfMember(eOutcome, eResult));
        if (eOutcome == MemberDone && !m_tWriter.WantsEveryMember())
            return;
        MemberResult r;
        r.sName = QString::fromLocal8Bit(tReport.sName.data(), static_cast<qsizetype>(tReport.sName.size()));
        r.eOutcome = eOutcome;
        r.eResult = eResult;
        r.sReason = bStoppedAtPrompt ? Texts::tr("stopped at the password prompt") : tReport.Reason();
        m_tWriter.Member(m_tReport, r);
    }

    int MembersStatus() const { return m_iMembers; }
    QString FirstLines() const { return m_vLines.join(QLatin1Char('\n')); }

private:
    cUnzip& m_cArchive;
    ArchiveReport& m_tReport;
    PasswordSource& m_tPasswords;
    ProgressLine& m_tProgress;
    ReportWriter& m_tWriter;
    int m_iMembers = ExitStatus::kOk;
    QStringList m_vLines;
    bool m_bStoppedAtPrompt = false;  // the last password request ended by the stop signal
};

// Each entry to the writer as it is read; nothing of it is kept here.
void WriteListing(const cUnzip& cArchive, ArchiveReport& tReport, ReportWriter& tWriter)
{
    tReport.bListed = true;
    const int32_t lCount = cArchive.FileCount();
    ListedMember m;
    for (int32_t i = 1; i <= lCount; ++i) {
        const QString sFolder = WithSlashes(cArchive.FileDirectory(i));
        m.sName = sFolder.isEmpty() ? cArchive.Filename(i) : sFolder + QLatin1Char('/') + cArchive.Filename(i);
        m.lSize = cArchive.FileSize(i);
        m.lPacked = cArchive.FilePackedSize(i);
        m.dModified = OleDateToDateTime(cArchive.FileDate(i));
        m.sMethod = cArchive.FileCompressionMethod(i);
        m.lCRC = static_cast<uint32_t>(cArchive.FileCRC(i));
        m.bEncrypted = cArchive.FileEncrypted(i);
        m.eEncryption = m.bEncrypted ? cArchive.FileEncryption(i) : EncryptionNone;
        m.bLink = cArchive.FileIsLink(i);
        m.sLinkTarget = m.bLink ? cArchive.FileLinkTarget(i) : QString();
        ++tReport.lListed;
        tReport.lListedSize += m.lSize;
        tReport.lListedPacked += m.lPacked;
        tWriter.Listed(tReport, m);
    }
}

QStringList EntryPaths(const cUnzip& cArchive)
{
    QStringList v;
    const int32_t lCount = cArchive.FileCount();
    v.reserve(lCount);
    for (int32_t i = 1; i <= lCount; ++i) {
        const QString sFolder = cArchive.FileDirectory(i);
        v << (sFolder.isEmpty() ? cArchive.Filename(i) : sFolder + QLatin1Char('\\') + cArchive.Filename(i));
    }
    return v;
}

} // namespace

ArchiveReport RunArchive(const ScriptRequest& tRequest, const QString& sArchive, PasswordSource& tPasswords,
                         ProgressLine& tProgress, ReportWriter& tWriter)
{
    using Mode = ScriptRequest::Mode;
    ArchiveReport tReport;
    tReport.sArchive = sArchive;

    cUnzip cArchive;
    Sink sink(cArchive, tReport, tPasswords, tProgress, tWriter);
    cArchive.SetEvents(&sink);
    cArchive.SetOutcomes(&sink);
    cArchive.SetStopFlag(StopSignal::Flag());
    cArchive.SetNameEncoding(tRequest.sNameEncoding);
    // Errors, warnings and the closing line only: the reason of an archive that fails whole.
    cArchive.SetMessageLevel(1);
    cArchive.SetZipFile(sArchive);

    if (tRequest.eMode == Mode::ExtractTo)
        tReport.sFolder = tRequest.sFolder;
    bool bMadeFolder = false;
    try {
        // A listing first where it is needed: for the list, the folder of --extract-here, and
        // the figures of the progress line; a plain test needs none.
        const bool bList = tRequest.eMode == Mode::List || tRequest.eMode == Mode::ExtractHere || tProgress.Shown();
        if (bList) {
            cArchive.Directory();
            tReport.sNameEncoding = cArchive.ArchiveNameEncoding();
            const int32_t lResult = cArchive.LastResult();
            const bool bStopped = StopSignal::Stopped();
            if (lResult == EngineNotFound || lResult == EngineBadParameter || tRequest.eMode == Mode::List || bStopped) {
                if (tRequest.eMode == Mode::List && lResult != EngineNotFound && lResult != EngineBadParameter)
                    WriteListing(cArchive, tReport, tWriter);
                tReport.iStatus = bStopped ? ExitStatus::kInterrupted : StatusOfResult(lResult);
                if (tReport.iStatus != ExitStatus::kOk)
                    tReport.sReason = sink.FirstLines();
                return tReport;
            }
        }

        cArchive.SetPromptToOverwrite(false);
        if (tRequest.eMode == Mode::Test) {
            cArchive.SetTestZip(true);
        } else {
            QString sFolder = tRequest.sFolder;
            if (tRequest.eMode == Mode::ExtractHere) {
                QString sError;
                sFolder = ExtractHereFolder(sArchive, EntryPaths(cArchive), tRequest.bFlat, bMadeFolder, sError);
                if (sFolder.isEmpty()) {
                    tReport.iStatus = ExitStatus::kWriteFailed;
                    tReport.sReason = sError;
                    return tReport;
                }
            }
            tReport.sFolder = sFolder;
            cArchive.SetUnzipFolder(sFolder);
            cArchive.SetUseFolderNames(!tRequest.bFlat);
            cArchive.SetOverwriteExisting(tRequest.bOverwrite);
        }
        tProgress.Follow(cArchive.Progress(), sArchive);
        cArchive.Unzip();
        tProgress.Finish();
        if (tReport.sNameEncoding.isEmpty())
            tReport.sNameEncoding = cArchive.ArchiveNameEncoding();

        const int32_t lResult = cArchive.LastResult();
        int iStatus = ExitStatus::Worse(sink.MembersStatus(), StatusOfResult(lResult));
        if (StopSignal::Stopped() || lResult == EngineStopped)
            iStatus = ExitStatus::kInterrupted;
        tReport.iStatus = iStatus;
        // A result worse than the members' own: the archive itself (its directory, its end).
        if (StatusOfResult(lResult) > sink.MembersStatus() && iStatus != ExitStatus::kInterrupted)
            tReport.sReason = sink.FirstLines();
    } catch (const CorvexError& e) {
        tProgress.Finish();
        tReport.iStatus = ExitStatus::kCannotOpen;
        tReport.sReason = e.Description();
    }
    // A folder made for the archive and left empty (nothing could be written, or the run was
    // stopped at once) goes again.
    if (bMadeFolder)
        QDir().rmdir(tReport.sFolder);
    return tReport;
}
