#pragma once
// One line of progress on standard error while an archive is tested or extracted, redrawn a
// few times a second from a thread of its own (the engine may spend seconds inside one
// member). Nothing at all when standard error is not a terminal: logs stay clean.
#include "archive/cUnzip.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class ProgressLine
{
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool Shown() const { return m_bTerminal; }

    // From now on the line follows this request's figures, for the archive sArchive.
    void Follow(const cUnzip::CallProgress& tProgress, const QString& sArchive);
    // The line is cleared and stays away until the next Follow.
    void Finish();
    // The member the engine is at.
    void SetMember(const QString& sMember);

    // While one lives the line is cleared and not drawn: for a prompt or a line of output on
    // the same terminal.
    class Pause
    {
    public:
        explicit Pause(ProgressLine& line);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        ProgressLine& m_line;
    };

private:
    void Draw();      // with m_mutex held
    void Clear();     // with m_mutex held
    void Loop();

    bool m_bTerminal = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bQuit = false;
    int m_iPaused = 0;
    bool m_bDrawn = false;
    const cUnzip::CallProgress* m_pProgress = nullptr;
    QString m_sArchive;
    QString m_sMember;
    std::thread m_thread;
};
