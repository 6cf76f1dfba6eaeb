#pragma once
// What the main window shows while an engine call runs: the progress bar, fed from the archive
// object's progress figures on a timer (members started and bytes decoded), and the status
// bar, which shows the engine's lines at most every few milliseconds, the first and the last
// at once.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class cUnzip;

class CallDisplay : public QObject
{
public:
    CallDisplay(const cUnzip& cArchive, QProgressBar& prgBar, QLabel& lblStatus, QObject* pParent = nullptr);

    // A call starts: the bar shows and sText, the call's own first text, replaces the
    // status bar's. fnTick runs at every progress tick (a listing shows its rows as they come).
    void Begin(const QString& sText, std::function<void()> fnTick = {});
    // The call has ended: the last line shows, the bar goes.
    void End();
    bool Active() const { return m_bActive; }

    // A line the engine printed; outside a call it shows at once.
    void ShowLine(const QString& sLine);

private:
    void Tick();
    void Flush();

    const cUnzip& m_cArchive;
    QProgressBar& m_prgBar;
    QLabel& m_lblStatus;
    std::function<void()> m_fnTick;
    QTimer m_tStatusTimer;
    QTimer m_tProgressTimer;
    QString m_sPending;
    bool m_bPending = false;
    bool m_bActive = false;
    bool m_bFirstLine = false;
};
