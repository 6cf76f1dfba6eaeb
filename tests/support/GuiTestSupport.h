#pragma once
// Helpers for tests that drive real widgets offscreen: answering modal windows that open
// inside a call, finding their buttons, and saving screenshots for reviewers.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;

namespace guitest {

// Runs fnAnswer on the next modal widget (dialog or message box) that becomes active
// within lTimeoutMs, from the event loop, while the caller is blocked in exec(). Returns at
// once; the answer runs later. Returns a handle that reports whether the answer ran.
struct ModalAnswer {
    bool bRan = false;
    QString sWindowTitle;
    QString sText; // a message box's text, empty for other windows
};
std::shared_ptr<ModalAnswer> AnswerNextModal(std::function<void(QWidget*)> fnAnswer,
                                             int lTimeoutMs = 5000);

// The first button (push button, check box, radio button, tool button) below pRoot whose
// text, with '&' removed, equals sText.
QAbstractButton* FindButton(QWidget* pRoot, const QString& sText);

// Clicks the button of the active modal widget whose text is sText (see FindButton).
std::function<void(QWidget*)> ClickButton(const QString& sText);

// Closes every modal widget that is still open, so that a failing test cannot hang in a
// nested event loop. Tests call it in TearDown; Watchdog does it on a timer.
void RejectOpenModals();

// While alive, rejects any modal window that stays open longer than lTimeoutMs.
class Watchdog {
public:
    explicit Watchdog(int lTimeoutMs = 15000);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    struct Impl;
    Impl* m_pImpl;
};

// Saves pWidget->grab() as <screenshot folder>/<sName>.png; the folder is
// $CORVEX_SCREENSHOT_DIR (set by the build) or ./screenshots. Returns the file's path.
QString SaveScreenshot(QWidget* pWidget, const QString& sName);

} // namespace guitest
