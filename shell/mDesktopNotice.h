#pragma once
// What the desktop hears of a long engine call: a notification when one ends while the user
// looks elsewhere (org.freedesktop.Notifications), and the call's progress on the program's
// task-bar entry where the desktop shows one (the launcher entry's Update signal, read by
// KDE Plasma, Dash to Dock, Unity and others). Without a session bus, or without a desktop
// listening, nothing happens. Called on the window's thread; only an announcement waits for
// the bus, half a second at most, to learn whether the service reads markup.
#include <QDBusConnection>
#include <QString>
#include <cstdint>

// Calls that end sooner than this are not announced: the user is still waiting for them.
constexpr int64_t kNoticeAfterMs = 10000;

// A call of lMilliseconds ended with sOutcome (its closing line, plain text). Announced when
// it took longer than kNoticeAfterMs and the window is not the active one; true when a
// notification went out.
bool NoticeCallEnded(int64_t lMilliseconds, const QString& sOutcome, bool bWindowActive);

// sOutcome (plain text) as a notification, whatever the window does: for runs without a
// window started where nobody sees their output (a file manager's action). True when it went
// out.
bool AnnounceOutcome(const QString& sOutcome);

// The running call's progress, dFraction from 0 to 1, on the task-bar entry; steps below a
// percent are not sent.
void ShowTaskbarProgress(double dFraction);
// The call ended: the entry shows no progress.
void HideTaskbarProgress();

// The same over a given connection (the tests' private bus).
bool NoticeCallEnded(QDBusConnection bus, int64_t lMilliseconds, const QString& sOutcome, bool bWindowActive);
bool AnnounceOutcome(QDBusConnection bus, const QString& sOutcome);
void ShowTaskbarProgress(QDBusConnection bus, double dFraction);
void HideTaskbarProgress(QDBusConnection bus);
