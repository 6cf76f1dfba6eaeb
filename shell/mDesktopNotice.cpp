#include "shell/mDesktopNotice.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

const QString kDesktopId = QStringLiteral("org.corvex.Corvex");

// The task-bar entry's last state, so that a steady stream of progress becomes a few signals.
struct TaskbarState {
    bool bVisible = false;
    int iPercent = -1;
};
TaskbarState g_tTaskbar;

void SendLauncherUpdate(QDBusConnection& bus, double dFraction, bool bVisible)
{
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/corvex/Corvex/LauncherEntry"),
                                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                QStringLiteral("Update"));
    QVariantMap vProperties;
    vProperties.insert(QStringLiteral("progress"), dFraction);
    vProperties.insert(QStringLiteral("progress-visible"), bVisible);
    m << QStringLiteral("application://") + kDesktopId + QStringLiteral(".desktop") << vProperties;
    bus.send(m);
}

// Whether the notification service reads the body as markup, as most do: then a "<" in a
// member's name must not start a tag. Asked each time (calls worth announcing are rare), for
// half a second at most.
bool TakesMarkup(QDBusConnection& bus)
{
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 500);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
           && answer.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
}

} // namespace

bool NoticeCallEnded(QDBusConnection bus, int64_t lMilliseconds, const QString& sOutcome, bool bWindowActive)
{
    if (bWindowActive || lMilliseconds <= kNoticeAfterMs)
        return false;
    return AnnounceOutcome(bus, sOutcome);
}

bool AnnounceOutcome(QDBusConnection bus, const QString& sOutcome)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap vHints;
    // Lets the desktop show the program's icon and name and group its notifications.
    vHints.insert(QStringLiteral("desktop-entry"), kDesktopId);
    const QString sBody = TakesMarkup(bus) ? sOutcome.toHtmlEscaped() : sOutcome;
    m << QStringLiteral("Corvex") << 0u << kDesktopId << QStringLiteral("Unzip Tester") << sBody << QStringList()
      << vHints << -1;
    // Nobody waits for the answer: a missing or slow notification service costs the window nothing.
    m.setAutoStartService(true);
    return bus.send(m);
}

void ShowTaskbarProgress(QDBusConnection bus, double dFraction)
{
    if (!bus.isConnected())
        return;
    const double d = std::isfinite(dFraction) ? std::clamp(dFraction, 0.0, 1.0) : 0.0;
    const int iPercent = static_cast<int>(d * 100.0);
    if (g_tTaskbar.bVisible && iPercent == g_tTaskbar.iPercent)
        return;
    g_tTaskbar = {true, iPercent};
    SendLauncherUpdate(bus, d, true);
}

void HideTaskbarProgress(QDBusConnection bus)
{
    if (!bus.isConnected() || !g_tTaskbar.bVisible)
        return;
    g_tTaskbar = {};
    SendLauncherUpdate(bus, 0.0, false);
}

bool NoticeCallEnded(int64_t lMilliseconds, const QString& sOutcome, bool bWindowActive)
{
    // The session bus is looked at only for a call worth announcing.
    if (bWindowActive || lMilliseconds <= kNoticeAfterMs)
        return false;
    return NoticeCallEnded(QDBusConnection::sessionBus(), lMilliseconds, sOutcome, bWindowActive);
}

bool AnnounceOutcome(const QString& sOutcome) { return AnnounceOutcome(QDBusConnection::sessionBus(), sOutcome); }

void ShowTaskbarProgress(double dFraction) { ShowTaskbarProgress(QDBusConnection::sessionBus(), dFraction); }

void HideTaskbarProgress() { HideTaskbarProgress(QDBusConnection::sessionBus()); }
