#pragma once
// One engine request of the archive object (Directory, Unzip) run off the owner's thread, so
// the owner's windows keep painting and taking input while the engine works.
//
// Start() returns at once; the request runs on a worker thread, and Finished is emitted on
// the owner's thread once it has ended and every event was raised. The events the archive
// object raises on the worker are handed to the owner's thread and raised on the owner's
// event sink in the order they were raised. The prompts (OverWritePrompt, PasswordRequest)
// block the worker until the owner answered, so their by-reference answers reach the engine
// as in a call on the owner's thread. Progress needs no answer: those events are collected
// and raised every few milliseconds, not one wake-up each (a request of 100,000 members
// prints 100,000 lines). Cancel is answered on the worker from the job's stop flag and not
// handed over.
//
// Stop() sets the flag the engine watches (UnzipExtras.pStop): the member in progress ends
// within a fraction of a second, also inside a large member, and leaves nothing behind.
// How each member ended is counted beside the request (Tally()); when the owner has an outcome
// receiver of its own (cUnzip::SetOutcomes before Start), each report is raised on it as well,
// on the owner's thread, in order with the events.
#include "archive/MemberTally.h"
#include "archive/cUnzipEvents.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class cUnzip;

class cUnzipJob : public QObject, private cUnzipEvents, private cUnzipOutcomes
{
    Q_OBJECT
public:
    explicit cUnzipJob(cUnzip& cArchive, QObject* pParent = nullptr);
    // A request still running is stopped and waited for; its events are dropped.
    ~cUnzipJob() override;

    // Runs fnRequest (a call of the archive object's) on a worker thread. One request at a
    // time: a second Start while one runs throws std::logic_error. The archive object's event
    // sink, outcome receiver and stop flag are the job's during the request and are given
    // back before Finished.
    void Start(std::function<void()> fnRequest);
    bool Running() const { return m_bRunning; }

    // Any thread.
    void Stop();
    bool StopRequested() const;

    // After Finished, until the next Start: what the request threw (null when nothing), and
    // how its members ended.
    std::exception_ptr Error() const { return m_pError; }
    const MemberTally& Tally() const { return m_tTally; }

signals:
    void Finished();

protected:
    bool event(QEvent* pEvent) override;

private:
    enum class Kind { OverWritePrompt, PasswordRequest, Progress, Outcome, Finished };
    // A prompt's by-reference arguments, in the worker's frame while it waits.
    struct Prompt {
        int32_t* pResponse = nullptr;  // OverWritePrompt
        QString* pPassword = nullptr;  // PasswordRequest
        bool* pCancel = nullptr;       // PasswordRequest
        bool bDone = false;
    };
    struct Item {
        Kind eKind;
        QString sText;                 // OverWritePrompt, Progress: the event's text
        Prompt* pPrompt = nullptr;     // set: the worker waits for the answer
        // Outcome: the report's texts, owned here (the engine's live only during its call).
        std::string sName{}, sReason{};
        int32_t eOutcome = MemberDone, eResult = EngineOk;
    };

    // cUnzipEvents, raised on the worker thread.
    void Cancel(const QString& sMsg, bool& bCancel) override;
    void OverWritePrompt(const QString& sFIle, int32_t& eResponse) override;
    void PasswordRequest(QString& sPassword, bool& bCancel) override;
    void Progress(int32_t lCount, const QString& sMsg) override;
    // cUnzipOutcomes, raised on the worker thread: counted, and handed to the owner's receiver.
    void MemberOutcome(const MemberOutcomeReport& tReport) override;

    // Worker: queues an item for the owner's thread; for a prompt, returns once answered.
    void Hand(Item item);
    // Owner's thread: raises every queued event in order; the end last.
    void Deliver();
    void End();

    cUnzip& m_cArchive;
    cUnzipEvents* m_pOwnerEvents = nullptr;
    cUnzipOutcomes* m_pOwnerOutcomes = nullptr;
    int32_t* m_pOwnerStop = nullptr;
    bool m_bRunning = false;
    bool m_bDropEvents = false;          // the job goes: prompts are declined, nothing is raised
    alignas(4) int32_t m_lStop = 0;      // the engine's stop flag, set with atomic stores
    std::thread m_tWorker;
    std::exception_ptr m_pError;
    MemberTally m_tTally;
    class QTimer* m_pRounds = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::deque<Item> m_vQueue;      // handed over by the worker
    std::deque<Item> m_vTaken;      // taken by the owner, still to raise (owner's thread only)
    bool m_bWakePosted = false;
};
