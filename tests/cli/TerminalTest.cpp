// The runs without the window on a terminal (a pseudo-terminal here): the password asked
// without echo, and the progress line, which a Ctrl+C then interrupts inside a large member.
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// corvex with standard input, output and error on one pseudo-terminal.
class TerminalRun
{
public:
    // forkpty returns in both processes. The child gets the terminal as its standard streams and
    // goes on to execv, the parent keeps the master side and the child's pid. A failed fork leaves
    // m_pid at -1, which Started() reports.
    explicit TerminalRun(const std::vector<std::string>& vArguments)
    {
        winsize size{};
        size.ws_col = 160;
        size.ws_row = 40;
        m_pid = forkpty(&m_iMaster, nullptr, nullptr, &size);
        if (m_pid == 0) {
            // Variables inherited from the test process would change the run. LC_ALL and LANGUAGE
            // take precedence over the LANG set below, and the display variables could lead to a
            // desktop session.
            for (const char* s : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LANGUAGE"})
                unsetenv(s);
            setenv("LANG", "C.UTF-8", 1);
            std::vector<char*> v{const_cast<char*>(CORVEX_PROGRAM)};
            for (const std::string& s : vArguments)
                v.push_back(const_cast<char*>(s.c_str()));
            // execv finds the end of the argument list by this null pointer. The other pointers
            // lead into vArguments, which the child's copy of memory keeps alive until the new
            // program replaces it.
            v.push_back(nullptr);
            execv(CORVEX_PROGRAM, v.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // copied from the test process, and Wait() then returns 127, the shell's status for a
            // command not found.
            _exit(127);
        }
    }
    ~TerminalRun()
    {
        // A failed ASSERT leaves a test before Wait(), with the program still running. It is
        // killed and reaped here, but not once m_bEnded is set, because the system may have given
        // that pid to another process.
        if (m_pid > 0 && !m_bEnded) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_iMaster >= 0)
            close(m_iMaster);
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Reads until sWanted has been seen (true) or the program ended or 30 s passed (false).
    bool ReadUntil(const std::string& sWanted)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // What earlier calls already read is searched first, so text that arrived together with a
        // previous match is still found without another read.
        while (m_sSeen.find(sWanted, m_lSearchFrom) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !ReadSome(100))
                return false;
        }
        // The next search starts behind this match, so successive calls match in order. If
        // "secret.txt" is found at offset 0, the search moves on to 10, and a ": " found there
        // moves it to 12. Waiting for "secret.txt" again then needs a second prompt.
        m_lSearchFrom = m_sSeen.find(sWanted, m_lSearchFrom) + sWanted.size();
        return true;
    }
    // Bytes written to the master arrive as if typed at the keyboard, so a password needs its "\n"
    // to complete the line.
    void Type(const std::string& s) { [[maybe_unused]] const ssize_t n = write(m_iMaster, s.data(), s.size()); }

    // Reads the rest and waits for the end; the exit status, or -1.
    int Wait()
    {
        // Output is drained before waitpid, since a program blocked on a full terminal buffer
        // would never get to its exit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadSome(100) && std::chrono::steady_clock::now() < end) {
        }
        int iStatus = 0;
        if (waitpid(m_pid, &iStatus, 0) != m_pid)
            return -1;
        m_bEnded = true;
        // Death by a signal gives -1. The 130 the tests expect (128 + 2, the number of SIGINT) is
        // therefore a status the program itself exits with.
        return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    }
    const std::string& Seen() const { return m_sSeen; }
    // Whether the terminal echoes what is typed (the master side reads the terminal's modes).
    bool Echoes() const
    {
        termios t{};
        return tcgetattr(m_iMaster, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

private:
    // False once the terminal is closed (the program ended).
    bool ReadSome(int iMilliseconds)
    {
        pollfd p{m_iMaster, POLLIN, 0};
        const int n = poll(&p, 1, iMilliseconds);
        // Silence for the whole interval is not the end. Returning true lets the callers check
        // their own deadlines.
        if (n == 0)
            return true;
        char buffer[4096];
        const ssize_t got = read(m_iMaster, buffer, sizeof buffer);
        // On Linux, reading the master fails with EIO once the last descriptor of the terminal
        // side is closed, which is how the program's end shows here. An interrupted read is simply
        // tried again.
        if (got <= 0)
            return errno == EINTR;
        m_sSeen.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_iMaster = -1;
    bool m_bEnded = false;
    std::string m_sSeen;
    // Offset in m_sSeen just behind the last match of ReadUntil(). It only grows, while Seen()
    // still gives the whole output.
    size_t m_lSearchFrom = 0;
};

TEST(TerminalTest, PasswordIsAskedWithoutEchoAndAWrongOneAgain)
{
    testzip::ScratchDir dir("terminal");
    testzip::Archive zip;
    zip.Add(testzip::File("secret.txt", "hidden words").Encrypt(testzip::Crypto::Aes256, "right horse"));
    zip.WriteTo(dir / "secret.zip");

    TerminalRun run({"--extract-to", (dir / "out").string(), (dir / "secret.zip").string()});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.ReadUntil("secret.txt")) << run.Seen();
    ASSERT_TRUE(run.ReadUntil(": ")) << run.Seen();
    run.Type("wrong horse\n");
    ASSERT_TRUE(run.ReadUntil("secret.txt")) << "asked again: " << run.Seen();
    ASSERT_TRUE(run.ReadUntil(": ")) << run.Seen();
    run.Type("right horse\n");
    EXPECT_EQ(run.Wait(), 0) << run.Seen();
    // Both passwords typed contain "horse", so one search covers the wrong and the right one.
    EXPECT_EQ(run.Seen().find("horse"), std::string::npos) << "echoed: " << run.Seen();
    EXPECT_NE(run.Seen().find("1 member extracted"), std::string::npos) << run.Seen();
    EXPECT_TRUE(fs::exists(dir / "out/secret.txt"));
}

// The signal goes straight to the process here, not through the terminal. The second member needs
// no password, so it would be extracted if the run merely skipped the first.
TEST(TerminalTest, CtrlCAtThePasswordPromptStopsTheRun)
{
    testzip::ScratchDir dir("terminal");
    testzip::Archive zip;
    zip.Add(testzip::File("secret.txt", "hidden words").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
    zip.Add(testzip::File("after.txt", "after"));
    zip.WriteTo(dir / "secret.zip");

    TerminalRun run({"--extract-to", (dir / "out").string(), (dir / "secret.zip").string()});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.ReadUntil("secret.txt: ")) << run.Seen();
    kill(run.Pid(), SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.Seen();
    EXPECT_FALSE(fs::exists(dir / "out/secret.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/after.txt")) << "the run stopped at the prompt";
}

// Ctrl+C typed at the prompt, as the terminal sends it: the run ends as stopped, with the
// terminal as it was, and says nothing of a password not given.
TEST(TerminalTest, CtrlCTypedAtThePasswordPromptIsAStopNotAMissingPassword)
{
    testzip::ScratchDir dir("terminal");
    testzip::Archive zip;
    zip.Add(testzip::File("secret.txt", "hidden words").Encrypt(testzip::Crypto::ZipCrypto, "pw"));
    zip.Add(testzip::File("after.txt", "after"));
    zip.WriteTo(dir / "secret.zip");

    const std::vector<std::string> vModes[] = {
        {"--test"},
        {"--extract-to", (dir / "out").string()},
    };
    for (const std::vector<std::string>& vMode : vModes) {
        std::vector<std::string> vArguments = vMode;
        vArguments.push_back((dir / "secret.zip").string());
        TerminalRun run(vArguments);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.ReadUntil("secret.txt: ")) << run.Seen();
        ASSERT_FALSE(run.Echoes()) << "asked without echo";
        // The terminal turns this byte into SIGINT for the foreground process only while its
        // signal handling (ISIG) is on. Turning echo off must leave that in place.
        run.Type("\x03");
        EXPECT_EQ(run.Wait(), 130) << vMode[0] << ": " << run.Seen();
        // The modes are read through the master, which stays open after the program has ended.
        EXPECT_TRUE(run.Echoes()) << vMode[0] << ": the terminal's echo is back";
        EXPECT_EQ(run.Seen().find("no password"), std::string::npos) << vMode[0] << ": " << run.Seen();
        EXPECT_EQ(run.Seen().find("without a password"), std::string::npos) << vMode[0] << ": " << run.Seen();
        EXPECT_NE(run.Seen().find("secret.txt: stopped at the password prompt"), std::string::npos)
            << vMode[0] << ": " << run.Seen();
        EXPECT_NE(run.Seen().find("stopped: 0 members"), std::string::npos) << vMode[0] << ": " << run.Seen();
    }
    EXPECT_FALSE(fs::exists(dir / "out/secret.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/after.txt")) << "the run stopped at the prompt";
}

TEST(TerminalTest, ProgressLineShowsAndCtrlCStopsInsideTheMember)
{
    testzip::ScratchDir dir("terminal");
    testzip::Archive zip;
    // The cast comes before the shift because 16 << 30 does not fit an int. The member is
    // 17,179,869,184 bytes long, which gives the signal time to arrive in the middle of it.
    zip.Add(testzip::ZerosBomb("big.bin", uint64_t(16) << 30));
    zip.WriteTo(dir / "big.zip");
    // Created beforehand because fs::is_empty at the end throws for a path that does not exist.
    fs::create_directories(dir / "out");

    TerminalRun run({"--extract-to", (dir / "out").string(), (dir / "big.zip").string()});
    ASSERT_TRUE(run.Started());
    // The line names the member and counts the bytes against the member's size.
    ASSERT_TRUE(run.ReadUntil("member 1 of 1, ")) << run.Seen();
    ASSERT_TRUE(run.ReadUntil("big.bin")) << run.Seen();
    kill(run.Pid(), SIGINT);
    EXPECT_EQ(run.Wait(), 130) << run.Seen();
    EXPECT_NE(run.Seen().find("big.bin: "), std::string::npos) << run.Seen();
    EXPECT_NE(run.Seen().find("stopped"), std::string::npos) << run.Seen();
    // Not even a partly written big.bin may remain.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

} // namespace
