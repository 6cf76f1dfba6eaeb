// The desktop notification and the task-bar progress, against a private session bus started
// by the test (dbus-daemon) with a stand-in notification service and a listener for the
// launcher entry's signal on it.
#include "shell/mDesktopNotice.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One Notify call as it came over the bus. Notify fills it by position, so the fields must keep
// the order of that initialiser.
struct Notification {
    QString sApplication;
    QString sIcon;
    QString sSummary;
    QString sBody;
    QVariantMap vHints;
};

// One Update signal. A progress of -1 stands for a signal without that property, a value none of
// the expected updates has.
struct LauncherUpdate {
    QString sApplication;
    double dProgress = -1;
    bool bVisible = false;
};

// Answers as a notification daemon does, and records what it was sent. It lives on a thread
// of its own, as the daemon lives in a process of its own: the program waits for some answers.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Hands out a copy made under the lock, so the test thread can go through it while the
    // service's thread appends.
    std::vector<Notification> Received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_vReceived;
    }
    std::vector<LauncherUpdate> Updates() const
    {
        QMutexLocker lock(&m_mutex);
        return m_vUpdates;
    }
    // Called from the test thread, read by GetCapabilities on the service's thread. It changes
    // only later answers, so it has to come before the notice it is meant for.
    void SetMarkup(bool bMarkup)
    {
        QMutexLocker lock(&m_mutex);
        m_vCapabilities = bMarkup ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                  : QStringList{QStringLiteral("body")};
    }

public slots:
    // Exported as a D-Bus method by ExportAllSlots: the slot's name and signature are what callers
    // on the bus see.
    QStringList GetCapabilities()
    {
        QMutexLocker lock(&m_mutex);
        return m_vCapabilities;
    }

    // The unused parameters must stay, as their types make up the D-Bus signature a call is
    // matched against. The id returned is the new count, so the first notification gets 1 and no
    // id is 0.
    uint Notify(const QString& sApplication, uint /*lReplaces*/, const QString& sIcon, const QString& sSummary,
                const QString& sBody, const QStringList& /*vActions*/, const QVariantMap& vHints, int /*iTimeout*/)
    {
        QMutexLocker lock(&m_mutex);
        m_vReceived.push_back({sApplication, sIcon, sSummary, sBody, vHints});
        return static_cast<uint>(m_vReceived.size());
    }

    // Reached through the signal connection made in SetUp, which names this slot and its parameter
    // types in a string: a change here must be made there and in TearDown too.
    void Update(const QString& sApplication, const QVariantMap& vProperties)
    {
        QMutexLocker lock(&m_mutex);
        m_vUpdates.push_back({sApplication, vProperties.value(QStringLiteral("progress"), -1.0).toDouble(),
                              vProperties.value(QStringLiteral("progress-visible")).toBool()});
    }

private:
    // Guards the two lists and the capabilities, which the test thread and the service's thread
    // share; mutable so that the const readers can lock it.
    mutable QMutex m_mutex;
    std::vector<Notification> m_vReceived;
    std::vector<LauncherUpdate> m_vUpdates;
    QStringList m_vCapabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
};

// One bus daemon serves the whole suite, while each test gets a new service object and thread. The
// two connections are kept by Qt under their names, so later tests get the same ones back until
// the suite ends.
class DesktopNoticeTest : public ::testing::Test
{
protected:
    // Failing here is not an error: without the program, or without an answer in ten seconds, the
    // address stays empty and SetUp skips each test.
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        s_pDaemon = new QProcess;
        // With --nofork the daemon stays the child that TearDownTestSuite terminates, and
        // --print-address=1 writes the address to standard output, where it is read below.
        s_pDaemon->start(QStringLiteral("dbus-daemon"),
                         {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
        if (!s_pDaemon->waitForReadyRead(10000))
            return;
        s_sAddress = QString::fromLocal8Bit(s_pDaemon->readLine()).trimmed();
    }
    static void TearDownTestSuite()
    {
        // Both connections are closed by name while the daemon still runs; Qt would otherwise keep
        // them after it has gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        if (s_pDaemon) {
            s_pDaemon->terminate();
            s_pDaemon->waitForFinished(5000);
        }
        delete s_pDaemon;
        s_pDaemon = nullptr;
    }

    void SetUp() override
    {
        if (s_sAddress.isEmpty())
            GTEST_SKIP() << "no dbus-daemon to start a private session bus with";
        // Two connections, so that the program's calls really pass through the daemon to reach the
        // service, as between two processes.
        m_program = QDBusConnection::connectToBus(s_sAddress, QStringLiteral("program"));
        m_desktop = QDBusConnection::connectToBus(s_sAddress, QStringLiteral("desktop"));
        ASSERT_TRUE(m_program.isConnected()) << m_program.lastError().message().toStdString();
        ASSERT_TRUE(m_desktop.isConnected());
        m_pService = std::make_unique<FakeNotifications>();
        m_thread.start();
        // Slots called over the bus run in the thread the object lives in. Moved before it is
        // registered, the service can answer while the test thread blocks in a call.
        m_pService->moveToThread(&m_thread);
        ASSERT_TRUE(m_desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_pService.get(),
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
        HideTaskbarProgress(m_program); // a state left by another test, before anyone listens
        // The empty service and path match the signal from any sender and any object.
        ASSERT_TRUE(m_desktop.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                      QStringLiteral("Update"), m_pService.get(),
                                      SLOT(Update(QString, QVariantMap))));
    }
    // Also runs after SetUp skipped or failed; without a service there is nothing to undo. The
    // service is taken off the bus first, and the thread has ended before the fixture destroys the
    // object that lived on it.
    void TearDown() override
    {
        if (!m_pService)
            return;
        m_desktop.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_desktop.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        m_desktop.disconnect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), m_pService.get(), SLOT(Update(QString, QVariantMap)));
        m_thread.quit();
        m_thread.wait();
    }

    // Messages from one connection arrive in order: once the marker is in, everything sent
    // before it is too.
    bool WaitForNotifications(size_t nCount)
    {
        // Keeps the test thread's event loop running while it polls. More than the count also
        // passes, so the tests check the exact size afterwards.
        return QTest::qWaitFor([&] { return m_pService->Received().size() >= nCount; }, 10000);
    }
    bool WaitForUpdates(size_t nCount)
    {
        return QTest::qWaitFor([&] { return m_pService->Updates().size() >= nCount; }, 10000);
    }

    static QProcess* s_pDaemon;
    // Empty means that there is no bus to test with.
    static QString s_sAddress;
    QDBusConnection m_program{QString()};
    QDBusConnection m_desktop{QString()};
    QThread m_thread;
    std::unique_ptr<FakeNotifications> m_pService;
};

QProcess* DesktopNoticeTest::s_pDaemon = nullptr;
QString DesktopNoticeTest::s_sAddress;

TEST_F(DesktopNoticeTest, OnlyALongCallEndingBehindTheUsersBackIsAnnounced)
{
    const struct {
        int64_t lMilliseconds;
        bool bWindowActive;
        bool bAnnounced;
    } vCases[] = {
        {kNoticeAfterMs + 1, false, true},
        {kNoticeAfterMs + 1, true, false},  // the user is looking
        {kNoticeAfterMs, false, false},     // not longer than the limit
        {500, false, false},
        {3'600'000, false, true},
    };
    size_t nExpected = 0;
    for (const auto& c : vCases) {
        // The text carries the case's own numbers, a bool printing as 0 or 1, so a body received
        // tells which case sent it.
        const QString sOutcome = QStringLiteral("%1 ms, active %2").arg(c.lMilliseconds).arg(c.bWindowActive);
        EXPECT_EQ(NoticeCallEnded(m_program, c.lMilliseconds, sOutcome, c.bWindowActive), c.bAnnounced)
            << sOutcome.toStdString();
        if (c.bAnnounced)
            ++nExpected;
    }
    // A last announced call as the marker: nothing else came before it.
    ASSERT_TRUE(NoticeCallEnded(m_program, kNoticeAfterMs + 5000, QStringLiteral("marker"), false));
    ASSERT_TRUE(WaitForNotifications(nExpected + 1));
    const std::vector<Notification> vReceived = m_pService->Received();
    // Two of the five cases are announced, so three with the marker; a notice sent for one of the
    // others would make it four.
    ASSERT_EQ(vReceived.size(), nExpected + 1);
    EXPECT_EQ(vReceived[0].sBody, QStringLiteral("%1 ms, active 0").arg(kNoticeAfterMs + 1));
    EXPECT_EQ(vReceived[1].sBody, QStringLiteral("3600000 ms, active 0"));
    EXPECT_EQ(vReceived.back().sBody, QStringLiteral("marker"));
    for (const Notification& n : vReceived) {
        EXPECT_EQ(n.sApplication, QStringLiteral("Corvex"));
        EXPECT_EQ(n.sIcon, QStringLiteral("org.corvex.Corvex"));
        EXPECT_EQ(n.sSummary, QStringLiteral("Unzip Tester"));
        EXPECT_EQ(n.vHints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.corvex.Corvex"));
    }
}

// With markup, "a<b>" must arrive as "a&lt;b&gt;", and a name that already holds "&lt;" as
// "&amp;lt;", so that it is shown as written. Without markup the text must arrive unchanged, or
// the escapes themselves would be seen.
TEST_F(DesktopNoticeTest, NamesInTheOutcomeAreNeverReadAsMarkup)
{
    const QString sOutcome = QStringLiteral("1 with errors: a<b>c.txt & &lt;x&gt;.txt");
    const struct {
        bool bMarkup;
        QString sBody;
    } vCases[] = {
        {true, QStringLiteral("1 with errors: a&lt;b&gt;c.txt &amp; &amp;lt;x&amp;gt;.txt")},
        {false, sOutcome},
    };
    // Counts across both cases, since the service keeps the first notification when the second
    // arrives.
    size_t n = 0;
    for (const auto& c : vCases) {
        m_pService->SetMarkup(c.bMarkup);
        ASSERT_TRUE(NoticeCallEnded(m_program, kNoticeAfterMs + 1, sOutcome, false));
        ASSERT_TRUE(WaitForNotifications(++n));
        EXPECT_EQ(m_pService->Received().back().sBody.toStdString(), c.sBody.toStdString()) << c.bMarkup;
    }
}

// Of the seven values four are sent: 0.001 and 0.004 are still 0 percent, 0.2549 is still 25, and
// 1.7 is cut to 1.0. One hide and the final 0.1 make six updates.
TEST_F(DesktopNoticeTest, TaskbarShowsProgressInWholePercentsAndHidesItAtTheEnd)
{
    for (const double d : {0.0, 0.001, 0.004, 0.25, 0.2549, 0.5, 1.7})
        ShowTaskbarProgress(m_program, d);
    HideTaskbarProgress(m_program);
    HideTaskbarProgress(m_program); // hidden already: nothing more
    // Doubles as the marker: a signal from the second hide would arrive before it and shift the
    // list.
    ShowTaskbarProgress(m_program, 0.1);
    ASSERT_TRUE(WaitForUpdates(6));
    const std::vector<std::pair<double, bool>> vExpected = {{0.0, true}, {0.25, true}, {0.5, true},
                                                            {1.0, true}, {0.0, false}, {0.1, true}};
    const std::vector<LauncherUpdate> vUpdates = m_pService->Updates();
    ASSERT_EQ(vUpdates.size(), vExpected.size());
    for (size_t i = 0; i < vExpected.size(); ++i) {
        EXPECT_EQ(vUpdates[i].sApplication, QStringLiteral("application://org.corvex.Corvex.desktop"));
        EXPECT_DOUBLE_EQ(vUpdates[i].dProgress, vExpected[i].first) << i;
        EXPECT_EQ(vUpdates[i].bVisible, vExpected[i].second) << i;
    }
    HideTaskbarProgress(m_program);
}

// A file manager's action shows nobody the output: with --notify, the run's end is announced,
// one line per archive; without it, nothing is.
TEST_F(DesktopNoticeTest, ARunWithoutTheWindowAnnouncesItsEndOnlyWhenAsked)
{
    testzip::ScratchDir scratch("notify");
    testzip::Archive zip;
    zip.Add(testzip::File("a.txt", "first"));
    zip.Add(testzip::File("b.txt", "second"));
    const QString sGood = QString::fromStdString((scratch / "good.zip").string());
    zip.WriteTo(sGood.toStdString());
    const QString sMissing = QString::fromStdString((scratch / "missing.zip").string());

    // Runs the real program on the private bus, with the language fixed because the body is
    // compared as English text. The wait blocks this thread, but the service answers from its own.
    // The missing archive makes the exit code 3 with or without --notify.
    const auto run = [&](bool bNotify) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s_sAddress);
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        QStringList vArguments{QStringLiteral("--test"), sGood, sMissing};
        if (bNotify)
            vArguments.prepend(QStringLiteral("--notify"));
        p.start(QStringLiteral(CORVEX_PROGRAM), vArguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 3) << p.readAllStandardError().toStdString();
    };
    run(false);
    run(true);
    // The program's notice comes over a connection of its own, with no order against this test's;
    // waiting for it before sending the marker puts it first.
    ASSERT_TRUE(WaitForNotifications(1));
    // The run without --notify sent nothing before it: the one notification is the second run's.
    ASSERT_TRUE(NoticeCallEnded(m_program, kNoticeAfterMs + 1, QStringLiteral("marker"), false));
    ASSERT_TRUE(WaitForNotifications(2));
    const std::vector<Notification> vReceived = m_pService->Received();
    ASSERT_EQ(vReceived.size(), 2u);
    // The lines follow the order of the arguments, and an archive that cannot be opened gets its
    // line too.
    EXPECT_EQ(vReceived[0].sBody, QStringLiteral("good.zip: all good (2 members)\nmissing.zip: cannot be opened"));
    EXPECT_EQ(vReceived[0].sApplication, QStringLiteral("Corvex"));
    EXPECT_EQ(vReceived[1].sBody, QStringLiteral("marker"));
}

// Outside the fixture, so it runs even where there is no dbus-daemon.
TEST(DesktopNoticeWithoutBusTest, NothingIsSentAndNothingWaits)
{
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("none"));
    ASSERT_FALSE(none.isConnected());
    // Long enough and with the window inactive, so only the missing connection can make it false.
    EXPECT_FALSE(NoticeCallEnded(none, kNoticeAfterMs + 1, QStringLiteral("done"), false));
    ShowTaskbarProgress(none, 0.5);
    HideTaskbarProgress(none);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

} // namespace

#include "DesktopNoticeTest.moc"
