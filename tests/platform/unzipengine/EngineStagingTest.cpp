// How the engine stages members: a killed extraction leaves nothing but finished members,
// and large members on a disk too small for all of them are extracted as far as they fit.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

int g_reachedFd = -1;
const char* g_blockAt = nullptr;

int32_t Quiet(const char*, uint32_t) { return 0; }

// Says when the member g_blockAt comes up, then never returns.
int32_t BlockAt(const char* sName, uint64_t)
{
    if (g_blockAt && std::strcmp(sName, g_blockAt) == 0) {
        (void)!write(g_reachedFd, "r", 1);
        for (;;)
            pause();
    }
    return 0;
}

// Whether process pid holds an open regular file below folder (a member being written).
bool HoldsFileBelow(pid_t pid, const fs::path& folder)
{
    const std::string prefix = folder.string() + "/";
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code e;
        const std::string target = fs::read_symlink(fd.path(), e).string();
        if (!e && target.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

TEST(EngineStaging, KilledMidwayLeavesOnlyFinishedMembers)
{
    ScratchDir scratch("killed");
    const fs::path work = fs::canonical(scratch.Path()) / "work";
    fs::create_directories(work);
    Archive zip;
    std::set<std::string> names;
    constexpr uint64_t kSize = 48ull << 20;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "big" + std::to_string(i) + ".bin";
        zip.Add(ZerosBomb(name, kSize));
        names.insert(name);
    }
    zip.Add(File("last.txt", "the end"));
    zip.WriteTo(scratch / "t.zip");

    int reached[2];
    ASSERT_EQ(pipe(reached), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(reached[0]);
        g_reachedFd = reached[1];
        g_blockAt = "last.txt";
        std::string archive = (scratch / "t.zip").string(), folder = work.string();
        UnzipOptions options{};
        options.ZipFileName = archive.data();
        options.ExtractFolder = folder.data();
        options.UseFolderNames = 1;
        EngineCallbacks callbacks{};
        callbacks.PrintCallback = &Quiet;
        callbacks.ServiceCallback = &BlockAt;
        NameList none{};
        char empty[1] = {0};
        none.Name[0] = empty;
        Wiz_SingleEntryUnzip(0, &none, 0, &none, &options, &callbacks);
        _exit(0);
    }
    close(reached[1]);
    // Wait until a member is being written (or, should the engine be done with the big
    // ones, until it reaches the last member), then kill it there.
    bool writing = false, atTheEnd = false;
    for (int round = 0; round < 200000 && !writing && !atTheEnd; ++round) {
        writing = HoldsFileBelow(child, work);
        struct pollfd p {reached[0], POLLIN, 0};
        atTheEnd = poll(&p, 1, writing ? 0 : 1) == 1;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(reached[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";
    EXPECT_TRUE(writing) << "never saw a member being written";
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(names.count(name)) << "left behind: " << name;
        if (names.count(name)) {
            EXPECT_EQ(fs::file_size(entry.path()), kSize) << name << " is incomplete";
        }
    }
}

// Enough work that workers start and make folders themselves: what they make is the call's
// own (modes and times of folder members applied after, unused ones removed), and they
// never walk through a link.
TEST(EngineStaging, FoldersMadeByWorkersAreTheCallsOwn)
{
    ScratchDir scratch("workerfolders");
    const fs::path work = scratch / "work", outside = scratch / "outside";
    fs::create_directories(work);
    fs::create_directories(outside);
    fs::create_symlink(outside, work / "escape");
    Archive zip;
    auto content = [](int i) { return std::string(16 * 1024, static_cast<char>('a' + i % 26)); };
    for (int i = 0; i < 64; ++i)
        zip.Add(File("f" + std::to_string(i % 32) + "/g/m" + std::to_string(i), content(i)));
    for (int i = 0; i < 8; ++i) {
        Member bad = File("bad" + std::to_string(i) + "/deep/x", content(i));
        bad.local.crc = bad.central.crc = 0xDEADBEEF;
        zip.Add(bad);
        zip.Add(File("escape/e" + std::to_string(i), content(i)));
    }
    for (int i = 0; i < 32; ++i)
        zip.Add(Folder("f" + std::to_string(i) + "/").Mode(040750).At({2004, 3, 2, 1, 0, 0}));
    zip.WriteTo(scratch / "t.zip");
    EngineRun run;
    run.options.UseFolderNames = 1;
    EXPECT_EQ(run.Extract(scratch / "t.zip", work), EngineWriteFailed) << run.AllPrints();
    EXPECT_EQ(run.results.MembersDone, 64u) << run.AllPrints();
    EXPECT_EQ(run.results.MembersFailed, 16u) << run.AllPrints();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(ReadFile(work / ("f" + std::to_string(i % 32) + "/g/m" + std::to_string(i))), content(i)) << i;
    for (int i = 0; i < 32; ++i) {
        struct stat st {};
        ASSERT_EQ(stat((work / ("f" + std::to_string(i))).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0750u) << i;
        struct tm tm {};
        localtime_r(&st.st_mtime, &tm);
        EXPECT_EQ(tm.tm_year + 1900, 2004) << i;
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(fs::exists(work / ("bad" + std::to_string(i)))) << "an unused folder stayed";
    EXPECT_TRUE(fs::is_empty(outside)) << "written through a link";
}

TEST(EngineStaging, LargeMembersOnASmallDiskExtractAsFarAsTheyFit)
{
    ScratchDir scratch("space");
    constexpr uint64_t kDisk = 40ull << 20, kMember = 24ull << 20;
    SmallDisk disk(scratch / "disk", kDisk);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    Archive zip;
    // Not zeros: runs of zeros are written as holes and would take no space at all.
    for (int i = 0; i < 4; ++i)
        zip.Add(File("z" + std::to_string(i), std::string(kMember, static_cast<char>('a' + i))));
    zip.WriteTo(scratch / "t.zip");
    EngineRun run;
    EXPECT_EQ(run.Extract(scratch / "t.zip", scratch / "disk"), EngineWriteFailed) << run.AllPrints();
    EXPECT_EQ(run.results.MembersDone, 1u) << run.AllPrints();
    EXPECT_EQ(run.results.MembersFailed, 3u) << run.AllPrints();
    struct statvfs fs {};
    ASSERT_EQ(statvfs((scratch / "disk").c_str(), &fs), 0);
    const uint64_t freeNow = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    // "cannot write zN: not enough space on the disk (<member> bytes needed, <free> bytes free)"
    const std::string needed = ": not enough space on the disk (" + std::to_string(kMember) + " bytes needed, ";
    const std::string tail = " bytes free)";
    int failures = 0;
    for (const std::string& line : run.prints) {
        const size_t at = line.find("cannot write z");
        if (at == std::string::npos || line.size() < at + 15 || line[at + 14] < '0' || line[at + 14] > '3' ||
            line.compare(at + 15, needed.size(), needed) != 0)
            continue;
        const size_t number = at + 15 + needed.size();
        const size_t end = line.find(tail, number);
        ASSERT_NE(end, std::string::npos) << line;
        const std::string figure = line.substr(number, end - number);
        ASSERT_FALSE(figure.empty()) << line;
        ASSERT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << line;
        ++failures;
        EXPECT_EQ(std::stoull(figure), freeNow) << line;
    }
    EXPECT_EQ(failures, 3) << run.AllPrints();
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "disk")) {
        ++files;
        EXPECT_EQ(entry.path().filename().string().size(), 2u) << "left behind: " << entry.path();
        EXPECT_EQ(fs::file_size(entry.path()), kMember);
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
