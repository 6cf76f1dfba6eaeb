/*
 * Runs one archive request at a time on a worker thread and replays its events on the thread that
 * owns the job. Start puts the job itself in place of the owner's event and outcome receivers; the
 * engine's callbacks then arrive on the worker, which queues them through Hand. Deliver, driven by
 * a timer and by a posted wake event, empties that queue on the owner's thread and calls the saved
 * receivers. Prompts block the worker until they are answered, while progress lines and outcomes
 * do not. The last item queued is Finished, which makes End join the worker and restore the
 * receivers.
 */
#include "archive/cUnzipJob.h"

#include "archive/cUnzip.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace {

// Posted for a prompt and for the end, which must not wait for the next round.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How often the events that need no answer are raised.
constexpr int kDeliverMs = 15;

} // namespace

cUnzipJob::cUnzipJob(cUnzip& cArchive, QObject* pParent) : QObject(pParent), m_cArchive(cArchive)
{
    m_pRounds = new QTimer(this);
    connect(m_pRounds, &QTimer::timeout, this, &cUnzipJob::Deliver);
}

// Abandons a running request: queued events are dropped, waiting prompts are declined and Finished
// is not emitted. The lock must be released before the join, because the worker needs the mutex to
// leave its wait.
cUnzipJob::~cUnzipJob()
{
    if (!m_tWorker.joinable())
        return;
    Stop();
    {
        // The worker may wait for an answer that the owner will never give now.
        std::lock_guard lock(m_mutex);
        m_bDropEvents = true;
        for (std::deque<Item>* pItems : {&m_vQueue, &m_vTaken})
            for (Item& item : *pItems)
                if (item.pPrompt) {
                    if (item.pPrompt->pResponse)
                        *item.pPrompt->pResponse = OverwriteNone;
                    if (item.pPrompt->pCancel)
                        *item.pPrompt->pCancel = true;
                    item.pPrompt->bDone = true;
                }
        m_answered.notify_all();
    }
    m_tWorker.join();
    m_cArchive.SetEvents(m_pOwnerEvents);
    m_cArchive.SetOutcomes(m_pOwnerOutcomes);
    m_cArchive.SetStopFlag(m_pOwnerStop);
}

void cUnzipJob::Start(std::function<void()> fnRequest)
{
    if (m_bRunning)
        throw std::logic_error("an engine request is already running");
    // The owner's receivers are saved before the job replaces them; End and the destructor put
    // them back.
    m_pOwnerEvents = m_cArchive.Events();
    m_pOwnerOutcomes = m_cArchive.Outcomes();
    m_pOwnerStop = m_cArchive.StopFlag();
    m_cArchive.SetEvents(this);
    m_cArchive.SetOutcomes(this);
    m_cArchive.SetStopFlag(&m_lStop);
    // Clears a stop left over from the previous request, so a Stop made before Start has no
    // effect.
    std::atomic_ref<int32_t>(m_lStop).store(0);
    m_tTally.Clear();
    m_pError = nullptr;
    m_bRunning = true;
    m_pRounds->start(kDeliverMs);
    m_tWorker = std::thread([this, fnRequest = std::move(fnRequest)] {
        try {
            fnRequest();
        } catch (...) {
            m_pError = std::current_exception();
        }
        // Queued after the catch, so a request that throws still reaches End.
        Hand(Item{Kind::Finished, QString(), nullptr});
    });
}

void cUnzipJob::Stop()
{
    std::atomic_ref<int32_t>(m_lStop).store(1);
}

bool cUnzipJob::StopRequested() const
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(m_lStop)).load() != 0;
}

void cUnzipJob::Hand(Item item)
{
    // Pointer and urgency are read before the item is moved into the queue.
    Prompt* pPrompt = item.pPrompt;
    const bool bUrgent = pPrompt || item.eKind == Kind::Finished;
    std::unique_lock lock(m_mutex);
    if (m_bDropEvents) {
        if (pPrompt && pPrompt->pResponse)
            *pPrompt->pResponse = OverwriteNone;
        if (pPrompt && pPrompt->pCancel)
            *pPrompt->pCancel = true;
        return;
    }
    m_vQueue.push_back(std::move(item));
    if (bUrgent && !m_bWakePosted) {
        m_bWakePosted = true;
        QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }
    // The Prompt lives on the worker's stack and the queue holds only its address; this wait keeps
    // it alive until bDone is set.
    if (pPrompt)
        m_answered.wait(lock, [pPrompt] { return pPrompt->bDone; });
}

bool cUnzipJob::event(QEvent* pEvent)
{
    if (pEvent->type() != kWakeEvent)
        return QObject::event(pEvent);
    {
        std::lock_guard lock(m_mutex);
        // Cleared before Deliver, so an urgent item queued meanwhile posts a new wake event
        // instead of waiting for the next timer round.
        m_bWakePosted = false;
    }
    Deliver();
    return true;
}

void cUnzipJob::Deliver()
{
    // Everything handed over so far is taken at once; a Deliver nested in a handler (a modal
    // prompt's loop) goes on with the same taken items, so the order holds.
    for (;;) {
        if (m_vTaken.empty()) {
            std::lock_guard lock(m_mutex);
            if (m_vQueue.empty())
                return;
            // Takes the whole backlog in order: with two progress lines queued ahead of a prompt,
            // the owner gets both lines first, then the prompt.
            m_vTaken.swap(m_vQueue);
        }
        Item item = std::move(m_vTaken.front());
        m_vTaken.pop_front();
        if (item.eKind == Kind::Finished) {
            End();
            return;
        }
        // The owner's handlers are its own code: whatever they throw must not reach the
        // event loop, and a prompt must be answered whatever happens.
        try {
            switch (item.eKind) {
            case Kind::OverWritePrompt:
                if (m_pOwnerEvents)
                    m_pOwnerEvents->OverWritePrompt(item.sText, *item.pPrompt->pResponse);
                break;
            case Kind::PasswordRequest:
                if (m_pOwnerEvents)
                    m_pOwnerEvents->PasswordRequest(*item.pPrompt->pPassword, *item.pPrompt->pCancel);
                break;
            case Kind::Progress:
                if (m_pOwnerEvents)
                    m_pOwnerEvents->Progress(1, item.sText);
                break;
            case Kind::Outcome:
                if (m_pOwnerOutcomes) {
                    MemberOutcomeReport tReport;
                    tReport.sName = item.sName;
                    tReport.eOutcome = item.eOutcome;
                    tReport.eResult = item.eResult;
                    tReport.sReason = item.sReason;
                    m_pOwnerOutcomes->MemberOutcome(tReport);
                }
                break;
            case Kind::Finished:
                break;
            }
        } catch (...) {
        }
        // Runs after a throw or without a receiver too; the answer then keeps whatever value it
        // holds. Once bDone is set and the lock released, the worker may destroy the Prompt.
        if (item.pPrompt) {
            std::lock_guard lock(m_mutex);
            item.pPrompt->bDone = true;
            m_answered.notify_all();
        }
    }
}

void cUnzipJob::End()
{
    // The worker has nothing left to do but return.
    m_tWorker.join();
    m_pRounds->stop();
    m_cArchive.SetEvents(m_pOwnerEvents);
    m_cArchive.SetOutcomes(m_pOwnerOutcomes);
    m_cArchive.SetStopFlag(m_pOwnerStop);
    // Reset before the signal, so a handler of Finished can call Start again.
    m_bRunning = false;
    emit Finished();
}

// Answered on the worker from the stop flag alone; the owner's Cancel is not called.
void cUnzipJob::Cancel(const QString& /*sMsg*/, bool& bCancel)
{
    if (StopRequested())
        bCancel = true;
}

void cUnzipJob::OverWritePrompt(const QString& sFIle, int32_t& eResponse)
{
    Prompt tPrompt;
    tPrompt.pResponse = &eResponse;
    Hand(Item{Kind::OverWritePrompt, sFIle, &tPrompt});
}

void cUnzipJob::PasswordRequest(QString& sPassword, bool& bCancel)
{
    Prompt tPrompt;
    tPrompt.pPassword = &sPassword;
    tPrompt.pCancel = &bCancel;
    Hand(Item{Kind::PasswordRequest, QString(), &tPrompt});
}

void cUnzipJob::Progress(int32_t /*lCount*/, const QString& sMsg)
{
    Hand(Item{Kind::Progress, sMsg, nullptr});
}

void cUnzipJob::MemberOutcome(const MemberOutcomeReport& tReport)
{
    // Tallied on the worker, even when the owner has no outcome receiver.
    m_tTally.MemberOutcome(tReport);
    if (!m_pOwnerOutcomes)
        return;
    Item item{Kind::Outcome, QString(), nullptr};
    // The worker does not wait for outcomes, so the item carries the texts beyond this call.
    item.sName.assign(tReport.sName);
    item.sReason.assign(tReport.sReason);
    item.eOutcome = tReport.eOutcome;
    item.eResult = tReport.eResult;
    Hand(std::move(item));
}
