/*
 * Lets a test get past modal windows that would otherwise block it, and saves widget images. The
 * answering, rejecting and watchdog code all start from the active modal widget. Answers and the
 * watchdog run from timers, so they work only while some event loop is spinning, including the
 * nested one of a blocking exec(). The handle from AnswerNextModal is shared with the pending
 * timer callbacks, so it stays valid whichever side finishes first.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace guitest {

namespace {
QWidget* ActiveModal()
{
    return QApplication::activeModalWidget();
}

void PollForModal(std::function<void(QWidget*)> fnAnswer, std::shared_ptr<ModalAnswer> pState,
                  std::shared_ptr<QElapsedTimer> pClock, int lTimeoutMs, QWidget* pIgnore)
{
    QWidget* w = ActiveModal();
    if (w && w != pIgnore && w->isVisible()) {
        // The state is filled in before the answer runs, because the answer may close or destroy
        // the window.
        pState->bRan = true;
        pState->sWindowTitle = w->windowTitle();
        if (auto* mb = qobject_cast<QMessageBox*>(w))
            pState->sText = mb->text();
        fnAnswer(w);
        return;
    }
    // On timeout polling just stops and bRan stays false, which is how a test learns that no
    // window came.
    if (pClock->elapsed() > lTimeoutMs)
        return;
    // Re-arming a single-shot timer instead of looping returns control to the event loop, so the
    // awaited window can open.
    QTimer::singleShot(10, [=] { PollForModal(fnAnswer, pState, pClock, lTimeoutMs, pIgnore); });
}
} // namespace

std::shared_ptr<ModalAnswer> AnswerNextModal(std::function<void(QWidget*)> fnAnswer, int lTimeoutMs)
{
    auto pState = std::make_shared<ModalAnswer>();
    auto pClock = std::make_shared<QElapsedTimer>();
    pClock->start();
    // A modal that is already open when this is called is not "the next" one.
    QWidget* pIgnore = ActiveModal();
    QTimer::singleShot(0, [=] { PollForModal(fnAnswer, pState, pClock, lTimeoutMs, pIgnore); });
    return pState;
}

QAbstractButton* FindButton(QWidget* pRoot, const QString& sText)
{
    if (!pRoot)
        return nullptr;
    const auto buttons = pRoot->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        QString t = b->text();
        t.remove(QLatin1Char('&'));
        if (t == sText)
            return b;
    }
    return nullptr;
}

std::function<void(QWidget*)> ClickButton(const QString& sText)
{
    return [sText](QWidget* w) {
        if (QAbstractButton* b = FindButton(w, sText))
            b->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject(); // never leave a test hanging on a button that is not there
        else
            w->close();
    };
}

void RejectOpenModals()
{
    // The limit of 20 rounds ends the loop even if a window refuses to close or keeps reopening.
    for (int guard = 0; guard < 20; ++guard) {
        QWidget* w = ActiveModal();
        if (!w)
            return;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        QApplication::processEvents();
    }
}

struct Watchdog::Impl {
    QTimer timer;
    // QPointer turns null when the window is destroyed, so a new window at the same address isn't
    // taken for the old one.
    QPointer<QWidget> pLast;
    QElapsedTimer since;
};

Watchdog::Watchdog(int lTimeoutMs) : m_pImpl(new Impl)
{
    m_pImpl->timer.setInterval(100);
    QObject::connect(&m_pImpl->timer, &QTimer::timeout, [this, lTimeoutMs] {
        QWidget* w = ActiveModal();
        // A change of active modal restarts the clock, so each window gets the full timeout,
        // checked every 100 ms.
        if (w != m_pImpl->pLast) {
            m_pImpl->pLast = w;
            m_pImpl->since.start();
            return;
        }
        if (w && m_pImpl->since.elapsed() > lTimeoutMs) {
            qWarning("watchdog: closing modal window '%s' left open", qPrintable(w->windowTitle()));
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
            // If the window survives the reject, it gets another full timeout before the next
            // attempt.
            m_pImpl->since.start();
        }
    });
    m_pImpl->since.start();
    m_pImpl->timer.start();
}

Watchdog::~Watchdog()
{
    delete m_pImpl;
}

QString SaveScreenshot(QWidget* pWidget, const QString& sName)
{
    QString sDir = qEnvironmentVariable("CORVEX_SCREENSHOT_DIR");
    if (sDir.isEmpty())
        sDir = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(sDir);
    const QString sPath = QDir(sDir).filePath(sName + QStringLiteral(".png"));
    pWidget->grab().save(sPath);
    return sPath;
}

} // namespace guitest
