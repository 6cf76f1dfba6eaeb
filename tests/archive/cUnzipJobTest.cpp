// The archive object's requests on a worker thread (cUnzipJob) against the fake engine: the
// events reach the owner's thread in the order raised, with their by-reference answers; Stop;
// errors; nothing of the call is left behind.
#include "tests/archive/FakeEngineFixture.h"

#include "common/CorvexError.h"
#include "archive/cUnzipJob.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Records every event with the thread it ran on, answering the prompts as scripted.
class RecordingEvents : public cUnzipEvents
{
public:
    QStringList vSeen;
    bool bAllOnOwnerThread = true;
    bool bCancelOnNext = false;

    void Cancel(const QString& sMsg, bool& bCancel) override
    {
        Note(QStringLiteral("Cancel ") + sMsg + (bCancel ? " true" : " false"));
        if (bCancelOnNext)
            bCancel = true;
    }
    void OverWritePrompt(const QString& sFIle, int32_t& eResponse) override
    {
        Note(QStringLiteral("OverWritePrompt ") + sFIle + QLatin1Char(' ') + QString::number(eResponse));
        eResponse = OverwriteAll;
    }
    void PasswordRequest(QString& sPassword, bool& bCancel) override
    {
        Note(QStringLiteral("PasswordRequest [") + sPassword + (bCancel ? "] true" : "] false"));
        sPassword = QStringLiteral("  pw  ");
    }
    void Progress(int32_t lCount, const QString& sMsg) override
    {
        Note(QStringLiteral("Progress %1 ").arg(lCount) + sMsg);
    }

private:
    void Note(const QString& s)
    {
        vSeen << s;
        bAllOnOwnerThread = bAllOnOwnerThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

class cUnzipJobTest : public FakeEngineTest
{
protected:
    void SetUp() override
    {
        FakeEngineTest::SetUp();
        m_cUnzip.SetEvents(&m_tRecorder);
    }
    RecordingEvents m_tRecorder;
    cUnzipJob m_tJob{m_cUnzip};
};

TEST_F(cUnzipJobTest, EventsArriveInOrderOnTheOwnersThreadWithTheirAnswers)
{
    FakeEngine().vScript = {Step(FakeStep::Print, "first/line"), Step(FakeStep::Service, "a/b.txt"),
                            Step(FakeStep::Replace, "/out/a/b.txt"), Step(FakeStep::Password),
                            Step(FakeStep::Print, "last"), Entry("d/e.txt")};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    const QThread* pCaller = nullptr;
    FakeEngine().vCalls.clear();
    m_tJob.Run([&] {
        pCaller = QThread::currentThread();
        m_cUnzip.Directory();
    });
    EXPECT_NE(pCaller, QThread::currentThread());
    EXPECT_TRUE(m_tRecorder.bAllOnOwnerThread);
    EXPECT_EQ(m_tRecorder.vSeen,
              (QStringList{"Progress 1 first\\line", "Cancel a\\b.txt false", "OverWritePrompt \\out\\a\\b.txt 100",
                           "PasswordRequest [] false", "Progress 1 last"}));
    ASSERT_EQ(FakeEngine().vCalls.size(), 1u);
    // Print, Service, Replace, Password: the prompts' answers reached the engine.
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{0, 0, OverwriteAll, 0, 0}));
    EXPECT_EQ(FakeEngine().vCalls[0].vPasswords[0], std::string("pw\0", 3));
    // Entries added on the worker are there, and the sink is the owner's again.
    EXPECT_EQ(m_cUnzip.FileCount(), 1);
    EXPECT_EQ(m_cUnzip.Events(), &m_tRecorder);
    EXPECT_FALSE(m_tJob.Running());
}

TEST_F(cUnzipJobTest, StopAndACancellingHandlerEndTheRequestAtTheNextMember)
{
    FakeEngine().vScript = {Step(FakeStep::Service, "m1"), Step(FakeStep::Service, "m2"),
                            Step(FakeStep::Service, "m3")};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));

    // Stop pressed before the first member: every member is refused.
    FakeEngine().vCalls.clear();
    m_tJob.Run([&] {
        m_tJob.Stop();
        m_cUnzip.Unzip();
    });
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(m_tRecorder.vSeen.size(), 3); // the events are still raised, in order

    // A handler that sets bCancel stops the engine from a later member on; a new request
    // starts unstopped.
    m_tRecorder.bCancelOnNext = true;
    FakeEngine().vCalls.clear();
    m_tJob.Run([&] { m_cUnzip.Unzip(); });
    const std::vector<int32_t>& vAnswers = FakeEngine().vCalls[0].vAnswers;
    EXPECT_TRUE(std::is_sorted(vAnswers.begin(), vAnswers.end())) << "once refused, every later member is";
    EXPECT_TRUE(m_tJob.StopRequested());

    m_tRecorder.bCancelOnNext = false;
    FakeEngine().vCalls.clear();
    m_tJob.Run([&] { m_cUnzip.Unzip(); });
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(cUnzipJobTest, ErrorsOfTheRequestReachTheCallerAndNothingIsLeftBehind)
{
    mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_TEST_WORK_DIR "/no-such/libcrvxzip10.so"));
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    try {
        m_tJob.Run([&] { m_cUnzip.Directory(); });
        FAIL() << "no error";
    } catch (const CorvexError& e) {
        EXPECT_EQ(e.Number(), 53);
        EXPECT_EQ(e.Source(), ErrorSource(QStringLiteral(".Corvex")));
    }
    EXPECT_FALSE(m_tJob.Running());
    EXPECT_EQ(m_cUnzip.Events(), &m_tRecorder);
    EXPECT_FALSE(mUnzip::InCall());

    // The next request runs normally.
    mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_FAKE_ENGINE_FILE));
    FakeEngine().vScript = {Entry("a.txt")};
    m_tJob.Run([&] { m_cUnzip.Directory(); });
    EXPECT_EQ(m_cUnzip.FileCount(), 1);
}

TEST_F(cUnzipJobTest, TheOwnersThreadStaysLiveWhileAPromptWaits)
{
    // While the worker waits for a prompt, the owner's loop still runs timers and may answer
    // from inside a nested loop, as a modal dialog does.
    FakeEngine().vScript = {Step(FakeStep::Replace, "/out/x")};
    int lTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++lTicks; });
    ticker.start(1);
    struct Waiting : RecordingEvents {
        int* pTicks;
        void OverWritePrompt(const QString&, int32_t& eResponse) override
        {
            QEventLoop loop;
            QTimer::singleShot(30, &loop, &QEventLoop::quit);
            loop.exec();
            eResponse = *pTicks > 0 ? OverwriteYes : OverwriteNo;
        }
    } tWaiting;
    tWaiting.pTicks = &lTicks;
    m_cUnzip.SetEvents(&tWaiting);
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    FakeEngine().vCalls.clear();
    m_tJob.Run([&] { m_cUnzip.Unzip(); });
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{OverwriteYes}));
}

} // namespace
