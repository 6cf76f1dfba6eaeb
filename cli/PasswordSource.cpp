#include "cli/PasswordSource.h"

#include "cli/StopSignal.h"
#include "common/VisibleText.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The texts of this file, for the translation.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(Script)
};

// A password file holds one line; anything longer than this is not one.
constexpr qint64 kMaxPasswordFile = 64 * 1024;

// Echo off on standard input for as long as it lives, back on every path (the stop signal
// interrupts the read, it does not end the process).
class NoEcho
{
public:
    NoEcho()
    {
        if (tcgetattr(STDIN_FILENO, &m_tBefore) != 0)
            return;
        termios quiet = m_tBefore;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        m_bSet = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho()
    {
        if (m_bSet)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_tBefore);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    termios m_tBefore{};
    bool m_bSet = false;
};

// One line from standard input, byte by byte so nothing after it is taken; nothing at the
// end of input or once the run is stopped. The stop is looked at between short waits: a
// signal that comes just before a blocking read would not interrupt it.
std::optional<std::string> ReadLine()
{
    std::string s;
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int iReady = poll(&p, 1, 100);
        if (StopSignal::Stopped())
            return std::nullopt;
        if (iReady == 0 || (iReady < 0 && errno == EINTR))
            continue;
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0)
            return std::nullopt; // a read that fails declines
        if (n == 0)
            return s.empty() ? std::nullopt : std::optional<std::string>(s);
        if (c == '\n')
            return s;
        s.push_back(c);
    }
}

} // namespace

bool PasswordSource::ReadFile(const QString& sFile, QString& sError)
{
    QFile f(sFile);
    if (!f.open(QIODevice::ReadOnly)) {
        sError = Texts::tr("cannot read the password file %1: %2").arg(TerminalText(sFile), f.errorString());
        return false;
    }
    // The first line only; readLine waits for it also from a pipe (--password-file <(pass x)).
    QByteArray bytes = f.readLine(kMaxPasswordFile + 1);
    if (bytes.size() > kMaxPasswordFile) {
        sError = Texts::tr("the password file %1 is too large to hold a password").arg(TerminalText(sFile));
        return false;
    }
    const qsizetype iEnd = bytes.indexOf('\n');
    if (iEnd >= 0)
        bytes.truncate(iEnd);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.isEmpty()) {
        sError = Texts::tr("the password file %1 holds no password on its first line").arg(TerminalText(sFile));
        return false;
    }
    m_sPassword = QString::fromLocal8Bit(bytes);
    bytes.fill('\0');
    m_bFile = true;
    return true;
}

bool PasswordSource::Interactive() const
{
    return !m_bFile && isatty(STDIN_FILENO) == 1;
}

std::optional<QString> PasswordSource::Ask(const QString& sArchive, const QString& sMember, const QString& sPrompt)
{
    // The engine asks at most three times per member and tries a password that worked before
    // by itself: the file's one password is simply given each time.
    if (m_bFile)
        return m_sPassword;
    if (!Interactive())
        return std::nullopt;

    // The prompt goes to the terminal itself, so it shows also when standard error is a file.
    const int iTerminal = open("/dev/tty", O_WRONLY | O_CLOEXEC);
    const int iOut = iTerminal >= 0 ? iTerminal : STDERR_FILENO;
    // The engine's prompt names the member (and says so when the last password was wrong).
    const QString sAsk = sPrompt.trimmed().isEmpty() ? Texts::tr("Password for %1").arg(sMember) : sPrompt.trimmed();
    const QString sText = TerminalText(sArchive) + QStringLiteral(": ") + TerminalText(sAsk) + QStringLiteral(": ");
    const QByteArray prompt = sText.toLocal8Bit();
    std::optional<std::string> line;
    {
        // Echo goes off (and what was typed ahead is dropped) before the prompt shows.
        NoEcho quiet;
        [[maybe_unused]] const ssize_t n = write(iOut, prompt.constData(), static_cast<size_t>(prompt.size()));
        line = ReadLine();
    }
    if (!line) {
        // The line end that echo would have given.
        [[maybe_unused]] const ssize_t m = write(iOut, "\n", 1);
    }
    if (iTerminal >= 0)
        close(iTerminal);
    if (!line)
        return std::nullopt;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    QString sPassword = QString::fromLocal8Bit(line->data(), static_cast<qsizetype>(line->size()));
    std::fill(line->begin(), line->end(), '\0');
    if (sPassword.isEmpty())
        return std::nullopt;
    return sPassword;
}
