#pragma once
// What the main window shows while an engine call runs: the progress bar, fed from the archive
// object's progress figures on a timer (members started and bytes decoded), and the status
// bar, which shows the engine's lines at most every few milliseconds, the first and the last
// at once. In a language other than the engine's, the engine's lines are held back until the
// last, and the window's own line for each member that went well shows instead, made from the
// member's outcome report (it receives them as the archive object's outcome receiver) and
// what the listing says the member is.
#include "archive/MemberOutcome.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <unordered_set>

class QLabel;
class QProgressBar;
class cUnzip;

class CallDisplay : public QObject, public cUnzipOutcomes
{
public:
    CallDisplay(const cUnzip& cArchive, QProgressBar& prgBar, QLabel& lblStatus, QObject* pParent = nullptr);

    // What the call does to the members, for the window's lines about them.
    enum class MemberWork { None, Test, Extract, ExtractFlat };
    // A call starts: the bar shows and sText, the call's own first text, replaces the
    // status bar's. fnTick runs at every progress tick (a listing shows its rows as they come).
    void Begin(const QString& sText, MemberWork eWork, std::function<void()> fnTick = {});
    // The call has ended: the last line shows, the bar goes.
    void End();
    bool Active() const { return m_bActive; }

    // A line the engine printed; outside a call it shows at once.
    void ShowLine(const QString& sLine);
    // How a member of the running extraction or test ended, on the window's thread.
    void MemberOutcome(const MemberOutcomeReport& tReport) override;

private:
    void Tick();
    void Flush();
    void Show(const QString& sText);

    const cUnzip& m_cArchive;
    QProgressBar& m_prgBar;
    QLabel& m_lblStatus;
    std::function<void()> m_fnTick;
    QTimer m_tStatusTimer;
    QTimer m_tProgressTimer;
    QString m_sPending;
    QString m_sLastEngineLine;  // held back: the window's own lines show instead
    bool m_bHeldBack = false;
    bool m_bPending = false;
    bool m_bActive = false;
    bool m_bFirstLine = false;
    bool m_bOwnLines = false;  // the window's lines about members, not the engine's
    MemberWork m_eWork = MemberWork::None;
    std::unordered_set<std::string> m_vLinks;  // paths of the listing's links, "/" form
};
