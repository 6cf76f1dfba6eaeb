// Where the file system has no unnamed files, a call stages members under random names; what
// a killed call left so is removed by a later call that writes into the same folder, and
// nothing else is: not the files of a call still running, not another user's, nor anything
// that only looks alike.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "EngineHarness.h"
#include "RefuseUnnamedFiles.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"
#include "write/StagedFile.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

// Prepares folders with staging files and look-alikes, runs a real extraction into them and checks
// what survives. The fixture turns unnamed files off around each test, so members are staged under
// names the sweep can meet. LeftBehind forges the file of a dead call, while LiveCall forks a
// process that holds a real one open until End kills it. Both kinds are then made an hour old, so
// that age alone cannot explain why a file stays.
const std::string kLeftName = ".crvxzip-00112233445566ff";

// Sets access and modification time one hour back. The link itself is aged, not its target, which
// the symbolic link case below depends on.
void MakeOld(const fs::path& p)
{
    const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p << ": " << std::strerror(errno);
}

// A staging file, as a call killed an hour ago left it.
fs::path LeftBehind(const fs::path& dir, const std::string& name = kLeftName)
{
    // The order matters: writing sets the modification time to now, so the ageing has to come
    // last. Mode 0600 is what a named staging file has while it is written.
    WriteBytes(dir / name, "half a member");
    chmod((dir / name).c_str(), 0600);
    MakeOld(dir / name);
    return dir / name;
}

// A child process that stages a file in dir as a running call does, and waits.
class LiveCall {
public:
    // Returns once the child has sent its staging name through the pipe, so the file exists before
    // the test goes on. If the pipe, the fork or the staging fails, Name() stays empty, and the
    // test has to check that first.
    explicit LiveCall(const fs::path& dir)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            crvx::StagedFile staged;
            if (dirFd < 0 || !staged.Create(dirFd, false))
                _exit(1);
            const std::string& name = staged.StagingName();
            (void)!write(ready[1], name.data(), name.size());
            close(ready[1]);
            // Never leaving this loop keeps the staged file open. SIGKILL then ends the child
            // without running destructors, so the file stays on disk just as after a killed call.
            for (;;)
                pause();
        }
        // The parent has to drop its own write end: with it open, the read below would wait
        // forever for a child that exited without writing, instead of returning 0.
        close(ready[1]);
        char name[64] = {};
        const ssize_t got = read(ready[0], name, sizeof name - 1);
        close(ready[0]);
        if (got > 0)
            m_name = std::string(name, static_cast<size_t>(got));
    }
    ~LiveCall() { End(); }
    const std::string& Name() const { return m_name; }
    void End()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            // Waiting ensures that the child is gone and its descriptors are closed before the
            // next extraction looks at the file.
            waitpid(m_pid, nullptr, 0);
        }
        // Makes a second End harmless: the destructor runs after an explicit call and must not
        // signal a process id that may be in use again.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

class StagingLeftovers : public ::testing::Test {
protected:
    void SetUp() override { RefuseUnnamedFiles(true); }
    void TearDown() override { RefuseUnnamedFiles(false); }

    // Extracts a member into dir/sub (and one into the folder itself) and checks them.
    void ExtractInto(const fs::path& dir)
    {
        Archive a;
        a.Add(File("top.txt", "top"));
        a.Add(File("sub/inner.txt", std::string(100000, 'i')));
        // The archive lies beside the target folder, so it does not turn up in snapshots of it.
        a.WriteTo(dir.parent_path() / "t.zip");
        EngineRun run;
        run.options.UseFolderNames = 1;
        ASSERT_EQ(run.Extract(dir.parent_path() / "t.zip", dir), EngineOk) << run.AllPrints();
        EXPECT_EQ(ReadFile(dir / "top.txt"), "top");
        EXPECT_TRUE(ReadFile(dir / "sub/inner.txt") == std::string(100000, 'i')) << "sub/inner.txt differs";
    }
};

struct Lookalike {
    const char* label;
    std::function<void(const fs::path& dir)> make;  // makes dir / kLeftName or a name like it
};

TEST_F(StagingLeftovers, LeftoversOfKilledCallsGoWhereTheNextCallWrites)
{
    ScratchDir scratch("sweep");
    const fs::path out = scratch / "out";
    fs::create_directories(out / "sub");
    fs::create_directories(out / "untouched");
    LeftBehind(out);
    LeftBehind(out / "sub", ".crvxzip-ffffffffffffffff");
    LeftBehind(out / "untouched");  // the call writes nothing there
    ExtractInto(out);
    EXPECT_FALSE(fs::exists(out / kLeftName));
    EXPECT_FALSE(fs::exists(out / "sub/.crvxzip-ffffffffffffffff"));
    EXPECT_TRUE(fs::exists(out / "untouched" / kLeftName));
    // The five are top.txt, sub, sub/inner.txt, untouched and the leftover inside it.
    EXPECT_EQ(Snapshot(out).size(), 5u) << "the members, their folders and the untouched leftover";
}

TEST_F(StagingLeftovers, AFileOfACallStillRunningStays)
{
    ScratchDir scratch("sweeplive");
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    LiveCall live(out);
    ASSERT_FALSE(live.Name().empty()) << "the child could not stage a file";
    MakeOld(out / live.Name());  // quiet for an hour, yet still open
    ExtractInto(out);
    EXPECT_TRUE(fs::exists(out / live.Name())) << "removed the file of a running call";
    live.End();
    // Clears the first run's members so that the second call writes into both folders afresh.
    fs::remove_all(out / "sub");
    fs::remove(out / "top.txt");
    ExtractInto(out);
    EXPECT_FALSE(fs::exists(out / live.Name())) << "its call is gone, its file stayed";
}

TEST_F(StagingLeftovers, NothingElseIsRemoved)
{
    // Each case differs from a removable leftover in one respect: age, owner, link count, file
    // type or name. The names that must not match include ones with 15 and 17 digits instead of
    // 16.
    const Lookalike cases[] = {
        {"written to a moment ago", [](const fs::path& d) { WriteBytes(d / kLeftName, "x"); }},
        {"another user's",
         [](const fs::path& d) {
             LeftBehind(d);
             if (chown((d / kLeftName).c_str(), 65534, 65534) != 0)
                 GTEST_SKIP() << "cannot give a file to another user here: " << std::strerror(errno);
         }},
        {"with a second name",
         [](const fs::path& d) {
             LeftBehind(d);
             fs::create_hard_link(d / kLeftName, d / "kept.txt");
         }},
        {"a folder",
         [](const fs::path& d) {
             fs::create_directory(d / kLeftName);
             MakeOld(d / kLeftName);
         }},
        {"a link",
         [](const fs::path& d) {
             WriteBytes(d / "target.txt", "t");
             fs::create_symlink("target.txt", d / kLeftName);
             MakeOld(d / kLeftName);
         }},
        {"a FIFO",
         [](const fs::path& d) {
             ASSERT_EQ(mkfifo((d / kLeftName).c_str(), 0600), 0);
             MakeOld(d / kLeftName);
         }},
        {"upper-case digits", [](const fs::path& d) { LeftBehind(d, ".crvxzip-00112233445566FF"); }},
        {"a digit short", [](const fs::path& d) { LeftBehind(d, ".crvxzip-00112233445566f"); }},
        {"a digit long", [](const fs::path& d) { LeftBehind(d, ".crvxzip-00112233445566ff0"); }},
        {"another prefix", [](const fs::path& d) { LeftBehind(d, ".crvxzap-00112233445566ff"); }},
    };
    for (const Lookalike& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir scratch("sweepnot");
        const fs::path out = scratch / "out";
        fs::create_directories(out);
        c.make(out);
        // GTEST_SKIP inside the lambda returns only from the lambda, so the test has to look for
        // the skip itself.
        if (IsSkipped())
            return;
        const auto before = Snapshot(out);
        ExtractInto(out);
        auto after = Snapshot(out);
        // Only paths present beforehand are compared, as the extraction adds its own. Indexing
        // with a removed path yields a default state, which differs from the recorded one.
        for (const auto& [path, state] : before)
            EXPECT_EQ(after[path], state) << path << " was changed or removed";
    }
}

}  // namespace
