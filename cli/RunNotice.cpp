/*
 * Turns finished archive reports into short lines and sends them as one desktop notification.
 * NoticeLine builds the line for one report from its file name, status and member count, and
 * AnnounceRun joins the collected lines and passes them on over the session bus. It belongs at the
 * end of a run, when the lines are complete.
 */
#include "cli/RunNotice.h"

#include "cli/ExitStatus.h"
#include "common/VisibleText.h"
#include "shell/mDesktopNotice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>

namespace {

// A usage error has the same number as kDamaged, so it cannot have a case of its own and would
// read "damaged" here.
QString StatusText(int iStatus)
{
    switch (iStatus) {
    case ExitStatus::kOk:
        return QCoreApplication::translate("Script", "all good");
    case ExitStatus::kWarnings:
        return QCoreApplication::translate("Script", "done, with warnings");
    case ExitStatus::kDamaged:
        return QCoreApplication::translate("Script", "damaged");
    case ExitStatus::kCannotOpen:
        return QCoreApplication::translate("Script", "cannot be opened");
    case ExitStatus::kPassword:
        return QCoreApplication::translate("Script", "wrong password, or none given");
    case ExitStatus::kWriteFailed:
        return QCoreApplication::translate("Script", "could not be written");
    case ExitStatus::kInterrupted:
        return QCoreApplication::translate("Script", "stopped");
    default:
        return QCoreApplication::translate("Script", "failed");
    }
}

} // namespace

QString NoticeLine(const ArchiveReport& tReport)
{
    const QString sName = VisibleText(QFileInfo(tReport.sArchive).fileName());
    QString sLine = QCoreApplication::translate("Script", "%1: %2").arg(sName, StatusText(tReport.iStatus));
    // An archive that failed before its first member shows no count; with three members and status
    // 2 the line reads "photos.zip: damaged (3 members)".
    if (tReport.lMembers > 0)
        sLine += tReport.lMembers == 1 ? QCoreApplication::translate("Script", " (1 member)")
                                       : QCoreApplication::translate("Script", " (%1 members)").arg(tReport.lMembers);
    return sLine;
}

void AnnounceRun(const QStringList& vLines)
{
    if (vLines.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // When nothing was sent there is nothing to wait for, so the round trip is left out.
    if (!AnnounceOutcome(bus, vLines.join(QLatin1Char('\n'))))
        return;
    // The process ends right after this; one round trip to the bus makes sure the notification
    // has left (a connection's messages go out in order).
    if (QDBusConnectionInterface* pBus = bus.interface())
        pBus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"));
}
