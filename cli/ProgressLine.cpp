/*
 * Draws one status line on the terminal from a background thread while another thread does the
 * work. Follow hands over the counters, the thread wakes every kRedraw to draw them, and Finish
 * drops them and wipes the line. m_mutex guards the text, the pause count and the drawn flag,
 * while the counters themselves are read without it. Without a terminal no thread is started and
 * nothing is written.
 */
#include "cli/ProgressLine.h"

#include "common/VisibleText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <chrono>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kRedraw = std::chrono::milliseconds(250);

void WriteError(const QByteArray& bytes)
{
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Asked anew for each drawing, so a resized window is followed; 80 when the terminal gives no
// width.
int TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

ProgressLine::ProgressLine()
    : m_bTerminal(isatty(STDERR_FILENO) == 1)
{
    if (m_bTerminal)
        m_thread = std::thread([this] { Loop(); });
}

ProgressLine::~ProgressLine()
{
    if (!m_bTerminal)
        return;
    {
        // The flag is set under the lock, so Loop cannot miss it between its test and its wait.
        // The lock must be released before join, since Loop needs it to return.
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
        Clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void ProgressLine::Follow(const cUnzip::CallProgress& tProgress, const QString& sArchive)
{
    std::lock_guard lock(m_mutex);
    // Only the address is kept: the figures must stay alive until Finish or the next Follow.
    m_pProgress = &tProgress;
    // The name alone: the line has one terminal row, and the member's name needs room too.
    m_sArchive = TerminalText(QFileInfo(sArchive).fileName());
    m_sMember.clear();
}

void ProgressLine::Finish()
{
    std::lock_guard lock(m_mutex);
    // Draw runs under the same lock, so once this returns the thread no longer reads the figures.
    m_pProgress = nullptr;
    Clear();
}

void ProgressLine::SetMember(const QString& sMember)
{
    if (!m_bTerminal)
        return;
    std::lock_guard lock(m_mutex);
    m_sMember = sMember;
}

ProgressLine::Pause::Pause(ProgressLine& line)
    : m_line(line)
{
    std::lock_guard lock(m_line.m_mutex);
    // A count, not a flag, so pauses may overlap; drawing resumes at the next wake after the last
    // one ends.
    ++m_line.m_iPaused;
    m_line.Clear();
}

ProgressLine::Pause::~Pause()
{
    std::lock_guard lock(m_line.m_mutex);
    --m_line.m_iPaused;
}

void ProgressLine::Clear()
{
    // Back to the first column, then erase to the end of the row; skipped when nothing is drawn,
    // so other output on that row survives.
    if (m_bTerminal && m_bDrawn)
        WriteError(QByteArrayLiteral("\r\x1b[K"));
    m_bDrawn = false;
}

void ProgressLine::Draw()
{
    if (!m_pProgress || m_iPaused > 0)
        return;
    const QLocale locale;
    const int64_t lMembersDone = m_pProgress->lMembersStarted.load(std::memory_order_relaxed);
    const int64_t lMembersToDo = m_pProgress->lMembersToDo.load(std::memory_order_relaxed);
    const int64_t lBytesToDo = m_pProgress->lBytesToDo.load(std::memory_order_relaxed);
    const uint64_t lBytesDone = m_pProgress->BytesDone();
    QString sLine = m_sArchive + QStringLiteral(": ");
    if (lBytesToDo > 0) {
        // 50 of 200 bytes give 25; 300 of 200 would give 150 and are held at 100.
        const int iPercent = static_cast<int>(std::min<uint64_t>(100, lBytesDone * 100 / static_cast<uint64_t>(lBytesToDo)));
        sLine += QStringLiteral("%1% ").arg(iPercent, 3);
    }
    // Members started: the last of them is the one in progress.
    sLine += QCoreApplication::translate("Script", "member %1 of %2, %3 of %4")
                 .arg(locale.toString(lMembersDone), locale.toString(lMembersToDo),
                      locale.formattedDataSize(static_cast<qint64>(lBytesDone)), locale.formattedDataSize(lBytesToDo));
    if (!m_sMember.isEmpty())
        sLine += QStringLiteral("  ") + TerminalText(m_sMember);
    // A line longer than the terminal would wrap, and \r would then redraw only its end.
    const int iColumns = TerminalColumns() - 1;
    // With 80 columns the limit is 79: a longer line keeps 78 characters and gets the ellipsis.
    if (sLine.size() > iColumns)
        sLine = sLine.left(std::max(0, iColumns - 1)) + QChar(0x2026);
    WriteError(QByteArrayLiteral("\r") + sLine.toLocal8Bit() + QByteArrayLiteral("\x1b[K"));
    m_bDrawn = true;
}

void ProgressLine::Loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_bQuit) {
        m_wake.wait_for(lock, kRedraw);
        // Tested again after the wait: the destructor has already wiped the line, and a drawing
        // now would leave it behind.
        if (!m_bQuit)
            Draw();
    }
}
