// The archive object's requests on a worker thread (cUnzipJob) against the fake engine: Start
// returns at once and Finished follows; the events reach the owner's thread in the order
// raised, with their by-reference answers; Stop inside a member; the tally; errors; nothing of
// the call is left behind.
#include "tests/archive/FakeEngineFixture.h"

#include "common/CorvexError.h"
#include "archive/cUnzipJob.h"

#include <QCoreApplication>
#include <QEventLoop>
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

    void Cancel(const QString& sMsg, bool& bCancel) override
    {
        Note(QStringLiteral("Cancel ") + sMsg + (bCancel ? " true" : " false"));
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
    // Starts fnRequest and runs the owner's loop until Finished; false when it never came.
    bool RunToEnd(std::function<void()> fnRequest, std::function<void()> fnMeanwhile = {})
    {
        QEventLoop loop;
        bool bFinished = false;
        const auto connection = QObject::connect(&m_tJob, &cUnzipJob::Finished, [&] {
            bFinished = true;
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        m_tJob.Start(std::move(fnRequest));
        if (fnMeanwhile)
            fnMeanwhile();
        if (!bFinished)
            loop.exec();
        QObject::disconnect(connection);
        return bFinished;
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
    ASSERT_TRUE(RunToEnd([&] {
        pCaller = QThread::currentThread();
        m_cUnzip.Directory();
    }));
    EXPECT_NE(pCaller, QThread::currentThread());
    EXPECT_TRUE(m_tRecorder.bAllOnOwnerThread);
    // Cancel is the job's own business: it answers it from its stop flag.
    EXPECT_EQ(m_tRecorder.vSeen,
              (QStringList{"Progress 1 first\\line", "OverWritePrompt \\out\\a\\b.txt 100",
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

// The owner's own outcome receiver hears each member's end on its thread, in order with the
// events, and the tally counts them as well.
TEST_F(cUnzipJobTest, OutcomesReachTheOwnersReceiverInOrderWithTheEvents)
{
    class Receiver : public cUnzipOutcomes
    {
    public:
        explicit Receiver(RecordingEvents& tEvents) : m_tEvents(tEvents) {}
        void MemberOutcome(const MemberOutcomeReport& r) override
        {
            m_tEvents.vSeen << QStringLiteral("Outcome %1 %2 %3 %4")
                                   .arg(r.Name())
                                   .arg(r.eOutcome)
                                   .arg(r.eResult)
                                   .arg(r.Reason());
            bOnOwnerThread = bOnOwnerThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        }
        bool bOnOwnerThread = true;

    private:
        RecordingEvents& m_tEvents;
    } tReceiver(m_tRecorder);
    FakeStep failed{FakeStep::Outcome};
    failed.sText = "d/c.txt";
    failed.eOutcome = MemberFailed;
    failed.eResult = EngineDamaged;
    failed.sReason = "bad CRC";
    FakeEngine().vScript = {Step(FakeStep::Print, "one"), Step(FakeStep::Outcome, "a.txt"), Step(FakeStep::Password),
                            failed, Step(FakeStep::Print, "two")};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    m_cUnzip.SetOutcomes(&tReceiver);
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Unzip(); }));
    EXPECT_EQ(m_tRecorder.vSeen, (QStringList{"Progress 1 one", "Outcome a.txt 0 0 ", "PasswordRequest [] false",
                                              "Outcome d\\c.txt 3 2 bad CRC", "Progress 1 two"}));
    EXPECT_TRUE(tReceiver.bOnOwnerThread);
    EXPECT_EQ(m_tJob.Tally().Count(MemberTally::Done), 1);
    EXPECT_EQ(m_tJob.Tally().Count(MemberTally::Failed), 1);
    EXPECT_EQ(m_cUnzip.Outcomes(), &tReceiver);
    m_cUnzip.SetOutcomes(nullptr);
}

TEST_F(cUnzipJobTest, StartReturnsAtOnceAndStopEndsTheRequestInsideAMember)
{
    // The member in progress waits for the stop flag, as a large one would.
    FakeEngine().vScript = {Step(FakeStep::Service, "big"), Step(FakeStep::WaitForStop), Step(FakeStep::Service, "next")};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    FakeEngine().vCalls.clear();
    bool bRunningMeanwhile = false;
    bool bSecondStartRefused = false;
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Unzip(); }, [&] {
        bRunningMeanwhile = m_tJob.Running();
        try {
            m_tJob.Start([] {});
        } catch (const std::logic_error&) {
            bSecondStartRefused = true;
        }
        QTimer::singleShot(20, [&] { m_tJob.Stop(); });
    }));
    EXPECT_TRUE(bRunningMeanwhile);
    EXPECT_TRUE(bSecondStartRefused);
    ASSERT_EQ(FakeEngine().vCalls.size(), 1u);
    EXPECT_TRUE(FakeEngine().vCalls[0].bSawStop);
    // The member after the stopped one is refused too.
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m_cUnzip.LastResult(), EngineStopped);
    EXPECT_TRUE(m_tJob.StopRequested());
    EXPECT_EQ(m_cUnzip.StopFlag(), nullptr);

    // A new request starts unstopped.
    FakeEngine().vScript = {Step(FakeStep::Service, "m1"), Step(FakeStep::Service, "m2")};
    FakeEngine().vCalls.clear();
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Unzip(); }));
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{0, 0}));
}

TEST_F(cUnzipJobTest, TheTallyCountsEachKindOfOutcomeAndStartsAgainWithEachRequest)
{
    const auto outcome = [](const std::string& sName, int32_t eOutcome, int32_t eResult, const std::string& sReason) {
        FakeStep s{FakeStep::Outcome};
        s.sText = sName;
        s.eOutcome = eOutcome;
        s.eResult = eResult;
        s.sReason = sReason;
        return s;
    };
    FakeEngine().vScript = {outcome("a", MemberDone, EngineOk, ""), outcome("d/", MemberDone, EngineOk, ""),
                            outcome("b", MemberFailed, EngineDamaged, "bad CRC"),
                            outcome("c", MemberKept, EngineWarning, "kept"),
                            outcome("d/e", MemberDeclined, EnginePassword, "no password was given"),
                            // Answered No in the File Exists question: nothing went wrong.
                            outcome("g", MemberDeclined, EngineOk, "kept the existing file /out/g"),
                            outcome("f", MemberDone, EngineOk, "")};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Unzip(); }));
    const MemberTally& t = m_tJob.Tally();
    EXPECT_EQ(t.Count(MemberTally::Done), 2);  // the folder member is no entry
    EXPECT_EQ(t.Count(MemberTally::Failed), 1);
    EXPECT_EQ(t.Count(MemberTally::Kept), 1);
    EXPECT_EQ(t.Count(MemberTally::Declined), 1);
    EXPECT_EQ(t.Count(MemberTally::Answered), 1);
    EXPECT_EQ(t.Handled(), 6);
    EXPECT_EQ(t.Skipped(), 3);
    ASSERT_EQ(t.Lines(MemberTally::Failed).size(), 1);
    EXPECT_EQ(t.Lines(MemberTally::Failed)[0].Text(), QStringLiteral("b: bad CRC"));
    EXPECT_EQ(t.Lines(MemberTally::Failed)[0].eResult, EngineDamaged);
    ASSERT_EQ(t.Lines(MemberTally::Declined).size(), 1);
    EXPECT_EQ(t.Lines(MemberTally::Declined)[0].Text(), QStringLiteral("d\\e: no password was given"));
    EXPECT_EQ(t.Lines(MemberTally::Declined)[0].eResult, EnginePassword);
    EXPECT_EQ(m_cUnzip.Outcomes(), nullptr);

    FakeEngine().vScript = {outcome("a", MemberStopped, EngineStopped, "")};
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Unzip(); }));
    EXPECT_EQ(m_tJob.Tally().Count(MemberTally::Stopped), 1);
    EXPECT_EQ(m_tJob.Tally().Handled(), 0);
}

TEST_F(cUnzipJobTest, AJobThatGoesWhileAPromptWaitsDeclinesItAndWaitsForTheRequest)
{
    FakeEngine().vScript = {Step(FakeStep::Replace, "/out/x"), Step(FakeStep::Password)};
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    FakeEngine().vCalls.clear();
    {
        cUnzipJob tJob(m_cUnzip);
        // The owner never answers: whether the worker already waits for the first prompt or
        // has not asked yet, both prompts are declined.
        tJob.Start([&] { m_cUnzip.Unzip(); });
    }
    ASSERT_EQ(FakeEngine().vCalls.size(), 1u);
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{OverwriteNone, 1}));
    EXPECT_TRUE(m_tRecorder.vSeen.isEmpty());
    EXPECT_EQ(m_cUnzip.Events(), &m_tRecorder);
}

TEST_F(cUnzipJobTest, ErrorsOfTheRequestReachTheCallerAndNothingIsLeftBehind)
{
    mUnzip::SetEngineLibraryPath(QStringLiteral(CRVX_TEST_WORK_DIR "/no-such/libcrvxzip10.so"));
    m_cUnzip.SetZipFile(QStringLiteral("/data/a.zip"));
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Directory(); }));
    ASSERT_TRUE(m_tJob.Error());
    try {
        std::rethrow_exception(m_tJob.Error());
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
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Directory(); }));
    EXPECT_FALSE(m_tJob.Error());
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
    ASSERT_TRUE(RunToEnd([&] { m_cUnzip.Unzip(); }));
    EXPECT_EQ(FakeEngine().vCalls[0].vAnswers, (std::vector<int32_t>{OverwriteYes}));
}

} // namespace
