#include "cli/ScriptRun.h"

#include "cli/ArchiveRun.h"
#include "cli/ExitStatus.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLine.h"
#include "cli/RunNotice.h"
#include "cli/ScriptOutput.h"
#include "cli/StopSignal.h"

#include <QCoreApplication>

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
    const std::unique_ptr<ReportWriter> pWriter =
        tRequest.bJson ? MakeJsonWriter(tRequest.eMode) : MakeLineWriter(tRequest.eMode, progress);
    int iStatus = ExitStatus::kOk;
    QStringList vNotice;
    for (const QString& sArchive : tRequest.vArchives) {
        if (StopSignal::Stopped())
            break;
        const ArchiveReport tReport = RunArchive(tRequest, sArchive, passwords, progress, *pWriter);
        iStatus = ExitStatus::Worse(iStatus, tReport.iStatus);
        pWriter->ArchiveEnded(tReport);
        vNotice.append(NoticeLine(tReport));
    }
    if (StopSignal::Stopped())
        iStatus = ExitStatus::kInterrupted;
    pWriter->RunEnded(iStatus);
    if (pWriter->Error() != 0) {
        Complain(QCoreApplication::translate("Script", "cannot write the output: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(pWriter->Error()))));
        iStatus = ExitStatus::Worse(iStatus, ExitStatus::kWriteFailed);
    }
    if (tRequest.bNotify)
        AnnounceRun(vNotice);
    if (iStatus == ExitStatus::kInterrupted && StopSignal::Signal() != 0)
        return 128 + StopSignal::Signal();
    return iStatus;
}
