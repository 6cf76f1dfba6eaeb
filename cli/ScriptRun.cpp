#include "cli/ScriptRun.h"

#include "cli/ArchiveRun.h"
#include "cli/ExitStatus.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLine.h"
#include "cli/ScriptOutput.h"
#include "cli/StopSignal.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace {

void Complain(const QString& sWhat)
{
    WriteText(stderr, QStringLiteral("corvex: ") + sWhat + QLatin1Char('\n'));
}

} // namespace

int RunScript(const ScriptRequest& tRequest)
{
    StopSignal stop;
    PasswordSource passwords;
    if (!tRequest.sPasswordFile.isEmpty()) {
        QString sError;
        if (!passwords.ReadFile(tRequest.sPasswordFile, sError)) {
            Complain(sError);
            return ExitStatus::kUsage;
        }
    }

    ProgressLine progress;
    std::vector<ArchiveReport> vReports;
    int iStatus = ExitStatus::kOk;
    int iOutputError = 0;
    for (const QString& sArchive : tRequest.vArchives) {
        if (StopSignal::Stopped())
            break;
        ArchiveReport tReport = RunArchive(tRequest, sArchive, passwords, progress);
        iStatus = ExitStatus::Worse(iStatus, tReport.iStatus);
        if (tRequest.bJson) {
            vReports.push_back(std::move(tReport));
            continue;
        }
        ProgressLine::Pause pause(progress);
        if (!WriteText(stdout, ReportLines(tRequest.eMode, tReport)) && iOutputError == 0)
            iOutputError = errno;
    }
    if (StopSignal::Stopped())
        iStatus = ExitStatus::kInterrupted;
    if (tRequest.bJson && !WriteBytes(stdout, ReportJson(tRequest.eMode, vReports, iStatus)) && iOutputError == 0)
        iOutputError = errno;
    if (iOutputError != 0) {
        Complain(QCoreApplication::translate("Script", "cannot write the output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(iOutputError))));
        iStatus = ExitStatus::Worse(iStatus, ExitStatus::kWriteFailed);
    }
    if (iStatus == ExitStatus::kInterrupted && StopSignal::Signal() != 0)
        return 128 + StopSignal::Signal();
    return iStatus;
}
