#include "dialogs/WindowFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// How long after the first showing a frame reported by the window system still counts as the
// first one; later changes (the user's own moves) are left alone.
constexpr qint64 kSettleMs = 3000;

class WindowFitter : public QObject
{
public:
    WindowFitter(QWidget* pWindow, QSize outerSize) : QObject(pWindow), m_pWindow(pWindow), m_outerSize(outerSize)
    {
        pWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched != m_pWindow)
            return false;
        switch (pEvent->type()) {
        case QEvent::Show:
            if (!m_clock.isValid())
                m_clock.start();
            // After the window system has placed the window.
            QTimer::singleShot(0, this, [this] { Apply(); });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_clock.isValid() && !m_bDone)
                QTimer::singleShot(0, this, [this] { Apply(); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Apply()
    {
        if (m_bDone || !m_pWindow->isVisible())
            return;
        const QSize frame = m_pWindow->frameGeometry().size() - m_pWindow->geometry().size();
        const bool bFrameKnown = frame.width() > 0 || frame.height() > 0;
        if (m_outerSize.isValid() && bFrameKnown && !m_bSized) {
            m_bSized = true;
            m_pWindow->resize(m_outerSize - frame);
        }
        KeepOnScreen(m_pWindow);
        // Done once the frame is in; a window system without frames has nothing more to tell.
        if ((bFrameKnown && (m_bSized || !m_outerSize.isValid())) || m_clock.elapsed() > kSettleMs) {
            m_bDone = true;
            m_pWindow->removeEventFilter(this);
            deleteLater();
        }
    }

    QWidget* m_pWindow;
    QSize m_outerSize;
    QElapsedTimer m_clock;
    bool m_bSized = false;
    bool m_bDone = false;
};

} // namespace

void FitWindow(QWidget* pWindow, QSize outerSize)
{
    if (pWindow)
        new WindowFitter(pWindow, outerSize);
}

void KeepOnScreen(QWidget* pWindow)
{
    if (!pWindow || !pWindow->isWindow() || pWindow->isMaximized() || pWindow->isFullScreen())
        return;
    const QScreen* pScreen = pWindow->screen();
    if (!pScreen)
        return;
    const QRect area = pScreen->availableGeometry();
    QRect outer = pWindow->frameGeometry();
    const QSize frame = outer.size() - pWindow->geometry().size();
    if (outer.width() > area.width() || outer.height() > area.height()) {
        const QSize inner(std::min(outer.width(), area.width()) - frame.width(),
                          std::min(outer.height(), area.height()) - frame.height());
        pWindow->resize(inner.expandedTo(pWindow->minimumSize()));
        outer = pWindow->frameGeometry();
    }
    QPoint topLeft = outer.topLeft();
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (topLeft != outer.topLeft())
        pWindow->move(topLeft); // a top-level window's position is its frame's
}
