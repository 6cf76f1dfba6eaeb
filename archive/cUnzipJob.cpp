#include "archive/cUnzipJob.h"

#include "archive/cUnzip.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <thread>

namespace {

// Posted for a prompt and for the end, which must not wait for the next round.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How often the events that need no answer are raised.
constexpr int kDeliverMs = 15;

} // namespace

cUnzipJob::cUnzipJob(cUnzip& cArchive, QObject* pParent) : QObject(pParent), m_cArchive(cArchive) {}

cUnzipJob::~cUnzipJob() = default;

void cUnzipJob::Run(const std::function<void()>& fnRequest)
{
    if (m_bRunning)
        throw std::logic_error("an engine request is already running");
    m_pOwnerEvents = m_cArchive.Events();
    m_cArchive.SetEvents(this);
    m_bStop.store(false);
    m_bRunning = true;
    QEventLoop loop;
    m_pLoop = &loop;
    QTimer rounds;
    connect(&rounds, &QTimer::timeout, this, &cUnzipJob::Deliver);
    rounds.start(kDeliverMs);

    std::exception_ptr pError;
    std::thread worker([&] {
        try {
            fnRequest();
        } catch (...) {
            pError = std::current_exception();
        }
        Hand(Item{Kind::Finished, QString(), nullptr});
    });
    // The Finished item can only be delivered by this loop, so it cannot be missed.
    loop.exec();
    rounds.stop();
    worker.join();

    m_pLoop = nullptr;
    m_bRunning = false;
    m_cArchive.SetEvents(m_pOwnerEvents);
    if (pError)
        std::rethrow_exception(pError);
}

void cUnzipJob::Hand(Item item)
{
    Prompt* pPrompt = item.pPrompt;
    const bool bUrgent = pPrompt || item.eKind == Kind::Finished;
    std::unique_lock lock(m_mutex);
    m_vQueue.push_back(std::move(item));
    if (bUrgent && !m_bWakePosted) {
        m_bWakePosted = true;
        QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }
    if (pPrompt)
        m_answered.wait(lock, [pPrompt] { return pPrompt->bDone; });
}

bool cUnzipJob::event(QEvent* pEvent)
{
    if (pEvent->type() != kWakeEvent)
        return QObject::event(pEvent);
    {
        std::lock_guard lock(m_mutex);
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
            m_vTaken.swap(m_vQueue);
        }
        Item item = std::move(m_vTaken.front());
        m_vTaken.pop_front();
        // The owner's handlers are its own code: whatever they throw must not reach the
        // event loop, and a prompt must be answered whatever happens.
        try {
            switch (item.eKind) {
            case Kind::Cancel: {
                bool bCancel = false;
                if (m_pOwnerEvents)
                    m_pOwnerEvents->Cancel(item.sText, bCancel);
                if (bCancel)
                    Stop();
                break;
            }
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
            case Kind::Finished:
                if (m_pLoop)
                    m_pLoop->quit();
                break;
            }
        } catch (...) {
        }
        if (item.pPrompt) {
            std::lock_guard lock(m_mutex);
            item.pPrompt->bDone = true;
            m_answered.notify_all();
        }
    }
}

void cUnzipJob::Cancel(const QString& sMsg, bool& bCancel)
{
    Hand(Item{Kind::Cancel, sMsg, nullptr});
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
