#pragma once
// One engine request of the archive object (Directory, Unzip) run off the owner's thread, so
// the owner's windows keep painting and taking input while the engine works.
//
// The request runs on a worker thread. Every event the archive object raises there is handed
// to the owner's thread and raised on the owner's event sink in the order it was raised. The
// prompts (OverWritePrompt, PasswordRequest) block the worker until the owner answered, so
// their by-reference answers reach the engine as in a call on the owner's thread. Progress
// and Cancel need no answer at once: they are handed over without waiting, and a Cancel
// handler that sets bCancel stops the request at the member after the one it was asked for.
// Stop() does the same from any thread without going through an event.
//
// Run() returns when the request has ended and every event was delivered; meanwhile it runs
// a nested event loop of the owner's thread. One request at a time. Events that need no answer
// are collected and raised every few milliseconds, not one wake-up each: a request of 100,000
// members raises 200,000 of them.
#include "archive/cUnzipEvents.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class cUnzip;

class cUnzipJob : public QObject, private cUnzipEvents
{
public:
    explicit cUnzipJob(cUnzip& cArchive, QObject* pParent = nullptr);
    ~cUnzipJob() override;

    // Runs fnRequest (a call of the archive object's) on a worker thread; an error it throws
    // is thrown again here, after the last event. The archive object's event sink is the
    // job's during the request and is given back afterwards.
    void Run(const std::function<void()>& fnRequest);
    bool Running() const { return m_bRunning; }

    // Any thread: the next member the engine asks about is refused (the engine stops).
    void Stop() { m_bStop.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return m_bStop.load(std::memory_order_relaxed); }

protected:
    bool event(QEvent* pEvent) override;

private:
    enum class Kind { Cancel, OverWritePrompt, PasswordRequest, Progress, Finished };
    // A prompt's by-reference arguments, in the worker's frame while it waits.
    struct Prompt {
        int32_t* pResponse = nullptr;  // OverWritePrompt
        QString* pPassword = nullptr;  // PasswordRequest
        bool* pCancel = nullptr;       // PasswordRequest
        bool bDone = false;
    };
    struct Item {
        Kind eKind;
        QString sText;                 // Cancel, OverWritePrompt, Progress: the event's text
        Prompt* pPrompt = nullptr;     // set: the worker waits for the answer
    };

    // cUnzipEvents, raised on the worker thread.
    void Cancel(const QString& sMsg, bool& bCancel) override;
    void OverWritePrompt(const QString& sFIle, int32_t& eResponse) override;
    void PasswordRequest(QString& sPassword, bool& bCancel) override;
    void Progress(int32_t lCount, const QString& sMsg) override;

    // Worker: queues an item for the owner's thread; for a prompt, returns once answered.
    void Hand(Item item);
    // Owner's thread: raises every queued event in order.
    void Deliver();

    cUnzip& m_cArchive;
    cUnzipEvents* m_pOwnerEvents = nullptr;
    bool m_bRunning = false;
    std::atomic<bool> m_bStop{false};
    class QEventLoop* m_pLoop = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::deque<Item> m_vQueue;      // handed over by the worker
    std::deque<Item> m_vTaken;      // taken by the owner, still to raise (owner's thread only)
    bool m_bWakePosted = false;
};
