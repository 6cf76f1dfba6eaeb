#include "app/ClosingLine.h"

#include "archive/MemberTally.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

// The window's own texts, in its translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(frmUnzip)
};

QString Number(int64_t lValue)
{
    return QLocale().toString(static_cast<qlonglong>(lValue));
}

// What was done, without the stop: "2 tested, 1 with errors", "5 extracted to F, 1 failed".
QString WhatWasDone(const MemberTally& t, const CallSummary& c, bool bShort)
{
    const int64_t lSkipped = t.Skipped();
    const int64_t lFailed = t.Count(MemberTally::Failed);
    QString sLine;
    if (c.bTest) {
        // A member that failed its test was tested too.
        const int64_t lTested = t.Count(MemberTally::Done) + lFailed;
        if (bShort)
            sLine = Texts::tr("%1 tested").arg(Number(lTested));
        else
            sLine = lTested == 1 ? Texts::tr("1 member tested") : Texts::tr("%1 members tested").arg(Number(lTested));
        sLine += lFailed ? Texts::tr(", %1 with errors").arg(Number(lFailed)) : Texts::tr(", no errors");
        if (lSkipped)
            sLine += Texts::tr(", %1 skipped").arg(Number(lSkipped));
        return sLine;
    }
    const int64_t lDone = t.Count(MemberTally::Done);
    if (bShort)
        sLine = Texts::tr("%1 extracted to %2").arg(Number(lDone), c.sFolder);
    else
        sLine = lDone == 1 ? Texts::tr("1 file extracted to %1").arg(c.sFolder)
                           : Texts::tr("%1 files extracted to %2").arg(Number(lDone), c.sFolder);
    if (lSkipped)
        sLine += Texts::tr(", %1 skipped").arg(Number(lSkipped));
    if (lFailed)
        sLine += Texts::tr(", %1 failed").arg(Number(lFailed));
    return sLine;
}

} // namespace

QString ClosingLine(const MemberTally& tTally, const CallSummary& tCall)
{
    if (!tCall.bStopped)
        return WhatWasDone(tTally, tCall, false);
    return Texts::tr("Stopped after %1 of %2 members: %3")
        .arg(Number(tTally.Handled()), Number(tCall.lMembersToDo), WhatWasDone(tTally, tCall, true));
}
