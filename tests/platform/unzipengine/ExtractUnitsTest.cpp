// Pieces of the extraction tested directly: the worker count, the job pool, staged files,
// the space reservation and the cost of walking to folders.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "directory/CentralDirectory.h"
#include "read/MemberReader.h"
#include "system/MemoryBudget.h"
#include "write/TargetFolder.h"
#include "extract/DeferredLinks.h"
#include "extract/JobPool.h"
#include "system/ThreadBudget.h"
#include "extract/PendingPaths.h"
#include "write/SpaceReservation.h"
#include "write/StagedFile.h"
#include "system/WorkerCount.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using testzip::ScratchDir;
using testzip::WriteBytes;

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Entries(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// ---- worker count --------------------------------------------------------------------

TEST(WorkerCount, QuotaTexts)
{
    struct Case {
        const char* text;
        unsigned cpus;
    };
    const Case cases[] = {
        {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000\n", 1},
        {"100000 100000\n", 1}, {"1600000 100000\n", 16}, {"", 0}, {"garbage", 0}, {"-1 100000", 0},
        {"100000 0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crvx::CpusFromCpuMax(c.text), c.cpus) << '"' << c.text << '"';
}

TEST(WorkerCount, CgroupTreesV1AndV2)
{
    struct File {
        const char* path;
        const char* text;
    };
    struct Case {
        const char* label;
        const char* self;  // /proc/self/cgroup
        std::vector<File> files;
        unsigned cpus;
    };
    const std::vector<Case> cases = {
        {"v2 limit on the parent", "0::/a/b\n", {{"a/cpu.max", "200000 100000\n"}, {"a/b/cpu.max", "max 100000\n"}}, 2},
        {"v2 tighter on the leaf", "0::/a/b\n", {{"a/cpu.max", "800000 100000\n"}, {"a/b/cpu.max", "300000 100000\n"}}, 3},
        {"v2 unlimited", "0::/a\n", {{"a/cpu.max", "max 100000\n"}, {"cpu.max", "max 100000\n"}}, 0},
        {"v2 under unified", "0::/u\n", {{"unified/u/cpu.max", "100000 100000\n"}}, 1},
        {"v1 cpu,cpuacct", "4:cpu,cpuacct:/x\n3:memory:/x\n",
         {{"cpu,cpuacct/x/cpu.cfs_quota_us", "150000\n"}, {"cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"}}, 2},
        {"v1 no quota", "2:cpu:/\n", {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 0},
        {"v1 quota on another controller only", "3:memory:/m\n",
         {{"memory/m/cpu.cfs_quota_us", "100000\n"}, {"memory/m/cpu.cfs_period_us", "100000\n"}}, 0},
        {"nothing mounted", "0::/gone\n", {}, 0},
    };
    for (const Case& c : cases) {
        ScratchDir root("cgroup");
        for (const File& f : c.files) {
            fs::create_directories((root / f.path).parent_path());
            WriteBytes(root / f.path, f.text);
        }
        EXPECT_EQ(crvx::CgroupCpuLimit(c.self, root.Path().string()), c.cpus) << c.label;
    }
}

// The count in a child process whose affinity is cut to `want` CPUs.
unsigned CountUnderAffinity(size_t want)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 0;
    pid_t child = fork();
    if (child == 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        cpu_set_t set;
        CPU_ZERO(&set);
        size_t taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < want; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        unsigned count = 0;
        if (sched_setaffinity(0, sizeof set, &set) == 0)
            count = crvx::UsableCpus();
        (void)!write(pipeFds[1], &count, sizeof count);
        _exit(0);
    }
    close(pipeFds[1]);
    unsigned count = 0;
    if (read(pipeFds[0], &count, sizeof count) != sizeof count)
        count = 0;
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return count;
}

TEST(WorkerCount, FollowsTheAffinityMask)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const size_t available = static_cast<size_t>(CPU_COUNT(&allowed));
    std::ifstream self("/proc/self/cgroup");
    const std::string text((std::istreambuf_iterator<char>(self)), {});
    const unsigned quota = crvx::CgroupCpuLimit(text, "/sys/fs/cgroup");
    for (size_t want : {size_t{1}, size_t{2}, size_t{3}}) {
        if (want > available)
            continue;
        const unsigned expected = quota ? std::min<unsigned>(quota, static_cast<unsigned>(want)) : want;
        EXPECT_EQ(CountUnderAffinity(want), expected) << want << " CPUs allowed";
    }
    EXPECT_GE(crvx::UsableCpus(), 1u);
    EXPECT_LE(crvx::UsableCpus(), available);
}

// ---- job pool ------------------------------------------------------------------------

// Workers hold every job they take until released, so the workers the pool started for the
// queue can be counted without timing anything; the test's own thread runs jobs at once.
class HeldPool {
public:
    explicit HeldPool(size_t maxWorkers, crvx::ThreadBudget* threads = nullptr)
        : m_budget(64 << 20), m_reader(m_cd, m_budget),
          m_pool(maxWorkers, [this](crvx::MemberReader&, crvx::RunningJob) { Hold(); },
                 [this] { return std::make_unique<crvx::MemberReader>(m_cd, m_budget); }, threads)
    {
    }
    ~HeldPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        m_pool.Stop();
    }
    crvx::JobPool& Pool() { return m_pool; }
    crvx::MemberReader& CallerReader() { return m_reader; }

private:
    void Hold()
    {
        if (std::this_thread::get_id() == m_caller)
            return;
        std::unique_lock lock(m_mutex);
        m_release.wait(lock, [&] { return m_released; });
    }

    const std::thread::id m_caller = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    crvx::CentralDirectory m_cd;
    crvx::MemoryBudget m_budget;
    crvx::MemberReader m_reader;
    crvx::JobPool m_pool;
};

// Workers are started only where they repay their cost: a few tiny members get none. Many
// tiny members are mostly system calls: one worker, and another only once the caller's thread
// found the work it needed not started. Key derivation is computation: it spreads over more
// than one worker as soon as there is a share of it for each. Never more than the limit.
TEST(JobPool, ComputationFansOutWhileKernelWorkWaitsUntilTheWorkersFallBehind)
{
    constexpr size_t kLimit = 6;
    constexpr uint64_t kAes256Keys = 512 * 1024;
    struct Case {
        const char* what;
        size_t jobs;
        uint64_t bytes, cpu;
        size_t least, most;  // workers
    };
    const Case cases[] = {
        {"a few tiny members get none", 16, 0, 0, 0, 0},
        {"many tiny members wait for the workers to fall behind", 200, 0, 0, 1, 1},
        {"many small files wait for the workers to fall behind", 200, 8192, 0, 1, 1},
        {"one large file gets one", 1, 64 << 20, 0, 1, 1},
        {"three small AES members spread", 3, 8192, kAes256Keys, 2, 3},
        {"many small AES members spread", 200, 8192, kAes256Keys, 2, kLimit},
    };
    for (const Case& c : cases) {
        std::deque<crvx::Job> jobs(c.jobs);
        HeldPool held(kLimit);
        for (crvx::Job& job : jobs)
            held.Pool().Submit(job, c.bytes, c.cpu);
        held.Pool().Flush();
        EXPECT_GE(held.Pool().Workers(), c.least) << c.what;
        EXPECT_LE(held.Pool().Workers(), c.most) << c.what;
    }
}

// The workers draw on the call's threads: no more start than are left, none while a large
// member's decoder holds them all, and the caller's thread then runs every job itself.
TEST(JobPool, WorkersStayWithinTheCallsThreads)
{
    constexpr uint64_t kAes256Keys = 512 * 1024;
    struct Case {
        const char* what;
        unsigned budget, heldElsewhere;
        size_t most;  // workers
    };
    const Case cases[] = {
        {"fewer threads than the pool's limit", 2, 0, 2},
        {"every thread held by a decoder", 3, 3, 0},
        {"one left beside a decoder", 3, 2, 1},
    };
    for (const Case& c : cases) {
        crvx::ThreadBudget threads(c.budget);
        const crvx::ThreadBudget::Grant decoder = threads.Take(c.heldElsewhere);
        std::deque<crvx::Job> jobs(200);
        {
            HeldPool held(6, &threads);
            for (crvx::Job& job : jobs)
                held.Pool().Submit(job, 8192, kAes256Keys);
            held.Pool().Flush();
            EXPECT_LE(held.Pool().Workers(), c.most) << c.what;
            EXPECT_LE(threads.Peak(), c.budget) << c.what;
            if (c.most == 0) {
                for (crvx::Job& job : jobs)
                    held.Pool().Await(job, held.CallerReader());
                for (crvx::Job& job : jobs)
                    EXPECT_EQ(job.State(), crvx::JobState::Done) << c.what;
            }
        }
        EXPECT_EQ(threads.Take(c.budget - c.heldElsewhere).Count(), c.budget - c.heldElsewhere)
            << c.what << ": the workers gave their threads back";
    }
}

TEST(JobPool, AnotherWorkerOnceTheCallerFoundItsJobStillQueued)
{
    std::deque<crvx::Job> jobs(201);
    HeldPool held(6);
    for (size_t i = 0; i < 200; ++i)
        held.Pool().Submit(jobs[i], 0);
    held.Pool().Flush();
    ASSERT_EQ(held.Pool().Workers(), 1u);
    // The one worker holds at most the first job: the last is still queued, so this thread
    // runs it and the pool learns that its workers fall behind.
    held.Pool().Await(jobs[199], held.CallerReader());
    EXPECT_EQ(jobs[199].State(), crvx::JobState::Done);
    held.Pool().Submit(jobs[200], 0);
    held.Pool().Flush();
    EXPECT_EQ(held.Pool().Workers(), 2u);
}

// A batch queued while every worker sleeps wakes one of them; each that leaves more queued
// wakes the next, so all of them end up on the batch at once (no worker is left asleep
// beside queued work).
TEST(JobPool, ABatchQueuedWhileTheWorkersSleepReachesThemAll)
{
    constexpr size_t kWorkers = 6;
    constexpr uint64_t kAes256Keys = 512 * 1024;  // a full share of computation each
    std::mutex mutex;
    std::condition_variable changed;
    size_t holding = 0, round = 0;
    const std::thread::id caller = std::this_thread::get_id();
    crvx::CentralDirectory cd;
    crvx::MemoryBudget budget(64 << 20);
    crvx::JobPool pool(
        kWorkers,
        [&](crvx::MemberReader&, crvx::RunningJob) {
            if (std::this_thread::get_id() == caller)
                return;
            std::unique_lock lock(mutex);
            const size_t mine = round;
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return round != mine; });
            --holding;
            changed.notify_all();
        },
        [&] { return std::make_unique<crvx::MemberReader>(cd, budget); });
    auto allHolding = [&] {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return holding == kWorkers; });
    };
    auto release = [&] {
        std::unique_lock lock(mutex);
        ++round;
        changed.notify_all();
        changed.wait(lock, [&] { return holding == 0; });
    };
    std::deque<crvx::Job> first(kWorkers), second(kWorkers);
    for (crvx::Job& job : first)
        pool.Submit(job, 8192, kAes256Keys);
    pool.Flush();
    ASSERT_EQ(pool.Workers(), kWorkers);
    ASSERT_TRUE(allHolding());
    release();
    // Every worker must be asleep when the next batch comes, or the test shows nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pool.SleepingWorkers() < kWorkers && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(pool.SleepingWorkers(), kWorkers);
    for (crvx::Job& job : second)
        pool.Submit(job, 8192, kAes256Keys);
    pool.Flush();
    EXPECT_EQ(pool.Workers(), kWorkers);
    EXPECT_TRUE(allHolding()) << "workers left asleep beside queued jobs";
    release();
    pool.Stop();
}

// ---- staged files --------------------------------------------------------------------

TEST(StagedFile, NamedOnlyWhenCommittedAndNeverReplacingWithoutConsent)
{
    struct Case {
        const char* label;
        bool unnamed;       // O_TMPFILE, or the named fallback
        bool existing;      // a file of the target's name is there
        bool replace;
        int error;          // of Commit
        const char* after;  // content of the target afterwards
    };
    const Case cases[] = {
        {"unnamed, free name", true, false, false, 0, "new"},
        {"unnamed, name taken", true, true, false, EEXIST, "old"},
        {"unnamed, replacing", true, true, true, 0, "new"},
        {"unnamed, replace of nothing", true, false, true, 0, "new"},
        {"named, free name", false, false, false, 0, "new"},
        {"named, name taken", false, true, false, EEXIST, "old"},
        {"named, replacing", false, true, true, 0, "new"},
    };
    for (const Case& c : cases) {
        ScratchDir dir("staged");
        if (c.existing)
            WriteBytes(dir / "target", "old");
        crvx::UniqueFd dirFd(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        crvx::StagedFile staged;
        ASSERT_TRUE(staged.Create(dirFd.Get(), c.unnamed, 0644)) << c.label << ": " << std::strerror(errno);
        EXPECT_EQ(staged.ModeApplied(), c.unnamed) << c.label;
        ASSERT_EQ(write(staged.Fd(), "new", 3), 3);
        // While it is written nothing carries the target's name, and the unnamed form has no
        // name at all.
        const std::set<std::string> during = Entries(dir.Path());
        EXPECT_EQ(during.count("target"), c.existing ? 1u : 0u) << c.label;
        EXPECT_EQ(during.size(), (c.existing ? 1u : 0u) + (c.unnamed ? 0u : 1u)) << c.label;
        if (!c.unnamed) {
            EXPECT_EQ(staged.StagingName().rfind(".crvxzip-", 0), 0u) << c.label;
            EXPECT_EQ(staged.StagingName().find(std::to_string(getpid())), std::string::npos) << c.label;
            // Others may see the named form: it is private until it is the member.
            struct stat st {};
            ASSERT_EQ(stat((dir / staged.StagingName()).c_str(), &st), 0) << c.label;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.label;
        }
        EXPECT_EQ(staged.Commit("target", c.replace), c.error) << c.label;
        // A taken name keeps the staged file for a second try; anything else ends it.
        EXPECT_EQ(staged.Open(), c.error == EEXIST) << c.label;
        staged.Discard();
        EXPECT_EQ(Slurp(dir / "target"), c.after) << c.label;
        EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"target"}) << c.label << ": staging left behind";
    }
}

TEST(StagedFile, DiscardLeavesNothing)
{
    for (bool unnamed : {true, false}) {
        ScratchDir dir("discard");
        crvx::UniqueFd dirFd(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        {
            crvx::StagedFile a, b;
            ASSERT_TRUE(a.Create(dirFd.Get(), unnamed));
            ASSERT_TRUE(b.Create(dirFd.Get(), unnamed));
            ASSERT_EQ(write(a.Fd(), "x", 1), 1);
            b.Discard();
            crvx::StagedFile moved = std::move(a);
            EXPECT_TRUE(moved.Open());
        }
        EXPECT_TRUE(Entries(dir.Path()).empty()) << (unnamed ? "unnamed" : "named");
    }
}

TEST(StagedFile, RandomNamesDiffer)
{
    std::set<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.insert(crvx::RandomStagingName());
    EXPECT_EQ(names.size(), 1000u);
}

TEST(StagedFile, LinksPlacedWithoutAndWithConsent)
{
    ScratchDir dir("links");
    WriteBytes(dir / "file", "f");
    crvx::UniqueFd dirFd(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(crvx::PlaceSymlink(dirFd.Get(), "l", "file", false), 0);
    EXPECT_EQ(crvx::PlaceSymlink(dirFd.Get(), "l", "other", false), EEXIST);
    EXPECT_EQ(fs::read_symlink(dir / "l"), "file");
    EXPECT_EQ(crvx::PlaceSymlink(dirFd.Get(), "l", "other", true), 0);
    EXPECT_EQ(fs::read_symlink(dir / "l"), "other");
    EXPECT_EQ(crvx::PlaceSymlink(dirFd.Get(), "file", "l", true), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "file"));
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"file", "l"}));
}

// ---- space reservation ---------------------------------------------------------------

// Records beyond the budget go to the file and come back whole, by id and in order; without
// a folder for the file they stay in memory.
TEST(DeferredLinks, SpilledRecordsComeBackWholeInOrder)
{
    ScratchDir dir("deferredlinks");
    crvx::UniqueFd folder(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(folder.Get(), 0);
    for (int spillDir : {folder.Get(), -1}) {
        crvx::DeferredLinks links(1000);
        std::vector<crvx::DeferredLinks::Id> ids;
        auto pathOf = [](size_t i) { return "dir" + std::to_string(i) + "/name" + std::to_string(i); };
        auto targetOf = [](size_t i) { return std::string(i * 7 % 300, static_cast<char>('a' + i % 26)); };
        for (size_t i = 0; i < 200; ++i)
            ids.push_back(links.Add(spillDir, i * 3, i % 2 == 0, pathOf(i).find('/') + 1, pathOf(i), targetOf(i)));
        EXPECT_EQ(links.Spilled(), spillDir >= 0);
        size_t n = 0;
        crvx::DeferredLinks::Link link;
        for (auto id = links.First(); links.More(id); id = links.Next(id, link), ++n) {
            ASSERT_TRUE(links.Get(id, link));
            ASSERT_LT(n, ids.size());
            EXPECT_EQ(id, ids[n]);
            EXPECT_EQ(link.index, n * 3);
            EXPECT_EQ(link.replace, n % 2 == 0);
            EXPECT_EQ(link.path, pathOf(n));
            EXPECT_EQ(link.path.substr(link.nameAt), "name" + std::to_string(n));
            EXPECT_EQ(link.target, targetOf(n));
        }
        EXPECT_EQ(n, ids.size());
        for (size_t i : {size_t{0}, size_t{101}, size_t{199}}) {
            ASSERT_TRUE(links.Get(ids[i], link));
            EXPECT_EQ(link.target, targetOf(i));
        }
        links.Clear();
        EXPECT_TRUE(links.Empty());
    }
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "the file of the links stayed";
}

TEST(SpaceReservation, FitsAloneOrBesideOthers)
{
    struct Case {
        uint64_t free;
        std::vector<uint64_t> held;  // reserved by others, still being written
        uint64_t want;
        bool fits;
    };
    // A member that does not fit beside others waits; only the cases that decide at once
    // are in this table (see the next test for the wait).
    const Case cases[] = {
        {100, {}, 60, true},   {100, {}, 100, false}, {100, {}, 99, true},  {100, {60}, 39, true},
        {100, {30, 30}, 39, true}, {0, {}, 1, false},
    };
    for (const Case& c : cases) {
        crvx::SpaceReservation space([&](int, uint64_t& free, uint64_t& fs) {
            free = c.free;
            fs = 1;
            return true;
        });
        std::vector<crvx::SpaceReservation::Ticket> tickets(c.held.size());
        uint64_t free = 0;
        for (size_t i = 0; i < c.held.size(); ++i)
            ASSERT_TRUE(space.Reserve(-1, c.held[i], tickets[i], free));
        crvx::SpaceReservation::Ticket ticket;
        free = 0;
        EXPECT_EQ(space.Reserve(-1, c.want, ticket, free), c.fits) << c.free << " free, " << c.want << " wanted";
        if (!c.fits) {
            EXPECT_EQ(free, c.free);
        }
    }
}

TEST(SpaceReservation, WaitsForOthersThenTellsTheTrueFreeSpace)
{
    // 100 free; a takes 60. b wants 60 too: it waits while a is written; once a is done,
    // its file holds 60 of the 100 and b fails with 40 free. c, wanting 30, then fits.
    std::mutex lock;
    uint64_t diskFree = 100;
    int probes = 0;
    std::condition_variable probed;
    crvx::SpaceReservation space([&](int, uint64_t& free, uint64_t& fs) {
        std::lock_guard guard(lock);
        free = diskFree;
        fs = 7;
        ++probes;
        probed.notify_all();
        return true;
    });
    crvx::SpaceReservation::Ticket a;
    uint64_t free = 0;
    ASSERT_TRUE(space.Reserve(-1, 60, a, free));
    bool bFits = true;
    uint64_t bFree = 0;
    std::thread b([&] {
        crvx::SpaceReservation::Ticket t;
        bFits = space.Reserve(-1, 60, t, bFree);
    });
    {
        // b has looked once: it holds the reservation's lock until it waits, so the release
        // below comes after it waits.
        std::unique_lock guard(lock);
        probed.wait(guard, [&] { return probes >= 2; });
        diskFree = 40;
    }
    a.Release();
    b.join();
    EXPECT_FALSE(bFits);
    EXPECT_EQ(bFree, 40u);
    crvx::SpaceReservation::Ticket c;
    EXPECT_TRUE(space.Reserve(-1, 30, c, free));
}

// ---- folder walks --------------------------------------------------------------------

std::string Deep(const std::string& top, size_t levels, const std::string& leaf)
{
    std::string s = top;
    for (size_t i = 0; i < levels; ++i)
        s += "/l";
    return s + "/" + leaf;
}

// Reaches 3,000 folders; at most `bound` descriptors stay open, and every folder is reached
// again correctly after its descriptor was closed.
void ManyFoldersWithin(size_t bound)
{
    ScratchDir dir("many");
    crvx::TargetFolder folder;
    std::string why;
    ASSERT_TRUE(folder.Open(dir.Path().string(), why)) << why;
    auto openFds = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    const size_t before = openFds();
    for (int i = 0; i < 3000; ++i)
        ASSERT_GE(folder.Folder("f" + std::to_string(i % 50) + "/g" + std::to_string(i), true, why), 0) << why;
    EXPECT_LE(openFds() - before, bound);
    for (int i = 0; i < 3000; i += 97) {
        int fd = folder.Folder("f" + std::to_string(i % 50) + "/g" + std::to_string(i), false, why);
        ASSERT_GE(fd, 0) << why;
        struct stat a {}, b {};
        ASSERT_EQ(fstat(fd, &a), 0);
        ASSERT_EQ(stat((dir / ("f" + std::to_string(i % 50)) / ("g" + std::to_string(i))).c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
    }
}

TEST(TargetFolder, WalkCostDoesNotDependOnUnrelatedFolders)
{
    struct Case {
        const char* label;
        std::vector<std::string> before;  // folders reached first
        std::string probe;
        uint64_t maxOpens;                // opens the probe may cost
    };
    const std::vector<Case> cases = {
        {"the same folder again", {"a/b/c"}, "a/b/c", 0},
        {"a sibling of a shallow folder", {"a/b/c"}, "a/b/d", 2},
        {"a sibling deep down", {Deep("d", 700, "x")}, Deep("d", 700, "y"), 40},
        {"a shallow folder after deep ones", {Deep("d1", 600, "x"), Deep("d2", 600, "x"), "top/s"}, "top/t", 2},
        {"a deep neighbour after many folders", {Deep("n", 600, "x"), "f1/a", "f2/a", "f3/a", "f4/a"},
         Deep("n", 600, "z"), 40},
        {"a new shallow folder after a very deep one", {Deep("v", 1000, "x")}, "w/a", 4},
    };
    for (const Case& c : cases) {
        ScratchDir dir("walk");
        crvx::TargetFolder folder;
        std::string why;
        ASSERT_TRUE(folder.Open(dir.Path().string(), why)) << why;
        for (const std::string& path : c.before)
            ASSERT_GE(folder.Folder(path, true, why), 0) << c.label << ": " << why;
        const uint64_t opensBefore = folder.FolderOpens();
        ASSERT_GE(folder.Folder(c.probe, true, why), 0) << c.label << ": " << why;
        EXPECT_LE(folder.FolderOpens() - opensBefore, c.maxOpens) << c.label;
        EXPECT_TRUE(fs::is_directory(dir / c.probe)) << c.label;
    }
}

// A walk on another thread: from where the way is open, never through a link, and what it
// made becomes the call's own once adopted (removed at the end when nothing used it).
TEST(TargetFolder, WalksElsewhereAreAdopted)
{
    struct Case {
        const char* label;
        std::string path;
        bool reached;
        std::vector<std::string> made;
        bool ours;  // made by the call, by this walk or before
    };
    const std::vector<Case> cases = {
        {"all new", "n/a/b", true, {"n", "n/a", "n/a/b"}, true},
        {"below an open folder", "open/x/y", true, {"open/x", "open/x/y"}, true},
        {"an open folder itself", "open", true, {}, true},
        {"existing", "there/t", true, {}, false},
        {"through a planted link", "link/z", false, {}, false},
        {"through a file", "file/z", false, {}, false},
    };
    for (const Case& c : cases) {
        ScratchDir dir("walkfrom");
        fs::create_directories(dir / "there/t");
        fs::create_directories(dir / "elsewhere");
        fs::create_directory_symlink(dir / "elsewhere", dir / "link");
        WriteBytes(dir / "file", "f");
        crvx::TargetFolder folder;
        std::string why;
        ASSERT_TRUE(folder.Open(dir.Path().string(), why)) << why;
        ASSERT_GE(folder.Folder("open", true, why), 0) << why;
        const crvx::TargetFolder::WalkStart start = folder.Start(c.path);
        crvx::TargetFolder::MadeEnds made;
        crvx::TargetFolder::Passed passed;
        auto reached = folder.WalkFrom(start, c.path, made, passed, why);
        EXPECT_EQ(reached != nullptr, c.reached) << c.label << ": " << why;
        std::vector<std::string> madePaths;
        for (const uint32_t end : made)
            madePaths.push_back(c.path.substr(0, end));
        EXPECT_EQ(madePaths, c.made) << c.label;
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << c.label;
        if (!reached)
            continue;
        folder.Adopt(c.path, reached, made, passed);
        EXPECT_EQ(folder.CreatedByThisCall(c.path), c.ours) << c.label;
        const uint64_t opens = folder.FolderOpens();
        EXPECT_GE(folder.Folder(c.path, false, why), 0) << c.label;
        EXPECT_EQ(folder.FolderOpens(), opens) << c.label << ": the adopted folder was walked again";
        // And the folders it passed on the way are open too.
        for (const auto& [path, handle] : passed) {
            EXPECT_GE(folder.Folder(path, false, why), 0) << c.label;
            EXPECT_EQ(folder.FolderOpens(), opens) << c.label << ": " << path << " was walked again";
        }
        folder.Finish();
        for (const std::string& path : c.made)
            EXPECT_FALSE(fs::exists(dir / path)) << c.label << ": " << path << " stayed unused";
    }
}

// What the members in flight claim decides what another may do ahead of its turn.
TEST(PendingPaths, NamesAndFoldersOfTheMembersInFlight)
{
    auto plan = [](crvx::Kind kind, std::string target) {
        crvx::Plan p;
        p.kind = kind;
        p.target = std::move(target);
        const size_t slash = p.target.rfind('/');
        p.nameAt = slash == std::string::npos ? 0 : slash + 1;
        return p;
    };
    using crvx::Kind;
    struct Case {
        const char* label;
        std::vector<crvx::Plan> inFlight;
        std::string path;
        bool claimed;        // has the name or passes through it
        bool namedOnTheWay;  // a file or link is named like a folder on the way to path, or path
    };
    const std::vector<Case> cases = {
        {"nothing in flight", {}, "a/b", false, false},
        {"the same file", {plan(Kind::File, "a/b")}, "a/b", true, true},
        {"a file inside it", {plan(Kind::File, "a/b/c")}, "a/b", true, false},
        {"a file two levels inside", {plan(Kind::File, "a/b/c/d")}, "a/b", true, false},
        {"a file beside it", {plan(Kind::File, "a/c")}, "a/b", false, false},
        {"a name that only starts the same", {plan(Kind::File, "a/bc/d")}, "a/b", false, false},
        {"a file on the way", {plan(Kind::File, "a")}, "a/b", false, true},
        {"a link on the way", {plan(Kind::Link, "a/b")}, "a/b/c", false, true},
        {"a folder member of that name", {plan(Kind::Folder, "a/b")}, "a/b", true, false},
        {"a folder member inside it", {plan(Kind::Folder, "a/b/c")}, "a/b", true, false},
        {"a refused member claims nothing", {plan(Kind::Refused, "a/b")}, "a/b", false, false},
        {"one of two left after a removal", {plan(Kind::File, "a/b"), plan(Kind::File, "a/b")}, "a/b", true, true},
    };
    using Keys = crvx::PendingPaths::Keys;
    for (const Case& c : cases) {
        crvx::PendingPaths paths;
        for (const auto& p : c.inFlight)
            paths.Add(crvx::PendingPaths::KeysOf(p));
        if (c.inFlight.size() > 1)
            paths.Remove(crvx::PendingPaths::KeysOf(c.inFlight.front()));
        // Looked at as a member of that name would be, and as one inside that folder.
        const Keys named = crvx::PendingPaths::KeysOf(plan(Kind::File, c.path));
        const Keys inside = crvx::PendingPaths::KeysOf(plan(Kind::File, c.path + "/x"));
        EXPECT_EQ(paths.Claimed(c.path), c.claimed) << c.label;
        EXPECT_EQ(paths.Claimed(named), c.claimed) << c.label;
        EXPECT_EQ(paths.NamedOnTheWay(inside), c.namedOnTheWay) << c.label;
        for (const auto& p : c.inFlight)
            paths.Remove(crvx::PendingPaths::KeysOf(p));
        EXPECT_FALSE(paths.Claimed(c.path)) << c.label << ": still claimed once all are gone";
        EXPECT_FALSE(paths.NamedOnTheWay(inside)) << c.label << ": still named once all are gone";
    }
}

// The folders kept open follow the process's descriptor limit: a quarter of it, at least 512.
TEST(TargetFolder, ManyFoldersKeepDescriptorsBounded)
{
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct Case {
        rlim_t limit;
        size_t kept;
    };
    for (const Case c : {Case{1024, 512}, Case{8192, 2048}}) {
        if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < c.limit)
            continue;
        struct rlimit lowered = saved;
        lowered.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        ManyFoldersWithin(c.kept + 8);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
}

}  // namespace
