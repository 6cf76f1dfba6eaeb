#include "extract/Extraction.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>

#include <tsl/robin_map.h>

#include "directory/MemberPath.h"
#include "read/MemberReader.h"
#include "read/MemberSinks.h"
#include "write/TargetFolder.h"
#include "extract/Committer.h"
#include "extract/Job.h"
#include "extract/JobPool.h"
#include "extract/MemberTime.h"
#include "extract/Outcomes.h"
#include "extract/OverwritePolicy.h"
#include "extract/PasswordBook.h"
#include "extract/PendingPaths.h"
#include "extract/Planner.h"
#include "write/SpaceReservation.h"
#include "write/StagingSweep.h"
#include "extract/Summary.h"
#include "system/ThreadBudget.h"
#include "system/WorkerCount.h"

namespace crvx {

namespace {

constexpr size_t kMaxLinkTarget = 4096;
constexpr size_t kMaxWorkers = 16;
constexpr size_t kJobsPerWorker = 32;
// Members below this size are not checked against the free space: a failed write says it.
constexpr uint64_t kSpaceCheckFrom = 65536;
// Plain members below this size are written by the caller's thread when their turn comes:
// handing them to a worker and back costs more than writing them.
constexpr uint64_t kWorthAWorker = 4096;
// Deriving a WinZip AES member's keys (PBKDF2-HMAC-SHA1, 1000 rounds for each 20 bytes of key
// material: 2, 3 or 4 blocks by key length) takes about as long per block as writing this many
// bytes, and no system call: such members spread over all the CPUs at hand.
constexpr uint64_t kKeyBlockCost = 64 * 1024;

uint64_t CpuCostOf(const Member& m)
{
    if (!m.IsEncrypted() || m.aesVersion == 0)
        return 0;
    return kKeyBlockCost * (std::clamp<unsigned>(m.aesStrength, 1, 3) + 1);
}

std::string SizeText(uint64_t n) { return std::to_string(n) + " bytes"; }

constexpr char kNotEnoughMemory[] = "not enough memory";
constexpr char kNoMemoryToGoOn[] = "not enough memory to go on: the members after the last one reported were left alone";
constexpr char kNoMemoryForLinks[] = "not enough memory to make the links: those not reported were not made";
constexpr char kLinksUnread[] = "cannot make the links still to come: ";

// Members in flight each hold up to two descriptors (their folder and their staged file),
// beside the target folder's cache: the window stays within the descriptor limit. With few
// workers it is still wide enough that the caller's thread finds queued work to help with;
// with many, wide enough that one member held up in the kernel (its inode's table block read
// from disk, a folder's lock) does not leave the others without work while its turn waits.
size_t WindowFor(size_t workers)
{
    size_t window = workers ? std::max<size_t>(64, workers * kJobsPerWorker) : 1;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const rlim_t spare = limit.rlim_cur > 640 ? limit.rlim_cur - 640 : 16;
        window = std::min<size_t>(window, std::max<rlim_t>(4, spare / 2));
    }
    return window;
}

// Workers for a call: the caller's thread works too (it runs queued jobs while it would
// wait), so no more than the threads beside it; with a single CPU it does all the work alone.
size_t MaxWorkersFor(size_t jobs, const ThreadBudget& threads)
{
    return std::min({kMaxWorkers, static_cast<size_t>(threads.Limit()), jobs / 2});
}

class Extraction {
public:
    Extraction(const CentralDirectory& cd, const UnzipOptions& options, EngineCallbacks& callbacks,
               const UnzipExtras* pExtras, Reporter& reporter)
        : m_cd(cd), m_options(options), m_callbacks(callbacks), m_reporter(reporter),
          m_testOnly(options.TestZip != 0), m_budget(MemoryBudget::ForThisMachine()),
          m_threads(UsableCpus() - 1),
          m_signals(pExtras ? pExtras->pStop : nullptr, pExtras ? pExtras->pBytesDone : nullptr),
          m_mainReader(cd, m_budget, &m_threads), m_umask(CurrentUmask()), m_planner(cd, options, m_testOnly),
          m_outcomes(pExtras, reporter), m_overwrite(options, callbacks, m_outcomes),
          m_committer(cd, m_folder, m_outcomes)
    {
    }
    ~Extraction()
    {
        if (m_pool)
            m_pool->Stop();
    }

    void Run(const std::vector<std::string_view>& include, const std::vector<std::string_view>& exclude);

private:
    Job& Slot(size_t n) { return *m_window[n - m_first]; }
    void DispatchUpTo(size_t end);
    void Prepare(Job& job);
    void RetryWithKnownPasswords(size_t from);
    void RunJob(MemberReader& reader, RunningJob job);
    void RunJobSteps(MemberReader& reader, RunningJob job);
    void RunMembers();
    void RunOnCaller(Job& job) { m_pool->RunHere(job, m_mainReader); }
    void NameOnWorker(RunningJob job);
    void Unname(Job& job);
    Job& WaitFor(Job& job);
    void Settle(Job& job);
    void AdoptWalk(Job& job);
    bool Retire(size_t n);
    bool RetireFolder(const Plan& p);
    void RetireFileOrLink(size_t n, Job& job);
    bool PasswordFound(size_t n, Job& job, const char* sName);
    bool StoppedInside(const Job& job, const char* sName);

    // Read by the workers too; fixed for the call.
    const CentralDirectory& m_cd;
    const UnzipOptions& m_options;
    EngineCallbacks& m_callbacks;
    Reporter& m_reporter;
    const bool m_testOnly;
    MemoryBudget m_budget;        // decoder memory of the whole call, over all threads
    ThreadBudget m_threads;       // threads beside the caller's, over all of them
    SpaceReservation m_space;     // disk space of the members being written, over all threads
    StagingSweep m_sweep;         // folders cleared of what killed calls left, over all threads
    CallSignals m_signals;        // the stop and the bytes decoded, over all threads
    MemberReader m_mainReader;    // the caller's thread's
    const mode_t m_umask;

    // The caller's thread's alone.
    TargetFolder m_folder;
    Planner m_planner;
    PasswordBook m_passwords;
    Outcomes m_outcomes;
    OverwritePolicy m_overwrite;
    Committer m_committer;
    std::unique_ptr<JobPool> m_pool;
    // The members from the one being retired to the last dispatched, in order.
    std::deque<std::unique_ptr<Job>> m_window;
    size_t m_first = 0;       // selection number of m_window.front()
    size_t m_dispatched = 0;  // selection number after m_window.back()
    bool m_stopped = false;   // the caller stopped the call before its last member
    PendingPaths m_claims;     // names and folders of the members in the window
    // Folders workers are walking to, by the hash of their path (two that share one only hold
    // a tiny member back to its turn): how many walk there.
    tsl::robin_map<size_t, uint32_t> m_walking;
    static size_t PathKey(std::string_view s) { return std::hash<std::string_view>()(s); }
};

// Queues the jobs of the members before `end` that are not in the window yet.
void Extraction::DispatchUpTo(size_t end)
{
    end = std::min(end, m_planner.Selected().size());
    const bool workers = m_pool->MaxWorkers() > 0;
    for (; m_dispatched < end; ++m_dispatched) {
        auto job = std::make_unique<Job>();
        job->plan = m_planner.PlanFor(m_dispatched);
        Job& j = *job;
        m_window.push_back(std::move(job));
        const Plan& p = j.plan;
        j.claims = PendingPaths::KeysOf(p);
        if (!Planner::NeedsJob(p)) {
            m_claims.Add(j.claims);
            continue;
        }
        // Whether an earlier member in flight has this name or a folder of it on its way.
        const bool claimed = m_claims.Claimed(j.claims);
        // A folder must not be made where an earlier member, not yet written, puts a file
        // or a link: that member would then fail where it should succeed.
        const std::string_view dir = p.DirPath();
        const bool clash = !dir.empty() && m_claims.NamedOnTheWay(j.claims);
        m_claims.Add(j.claims);
        const Member& m = m_cd.Members()[p.index];
        if (clash || !workers)
            continue;  // runs on this thread when its turn comes
        const bool tiny = !m.IsEncrypted() && m.uncompressedSize < kWorthAWorker;
        if (!m_testOnly && p.kind == Kind::File && MemberReader::Check(m_cd, m).status == ReadStatus::Ok) {
            TargetFolder::WalkStart walk = m_folder.Start(dir);
            if (walk.restAt < dir.size()) {
                // Its folder is not open: a worker walks there, a tiny member once another
                // did (its turn comes after theirs).
                if (tiny && m_walking.count(PathKey(dir)))
                    continue;
                m_passwords.Equip(j);
                j.walk = std::move(walk);
                j.walkOnWorker = true;
                j.nameOnWorker = !claimed && !m.IsEncrypted();
                ++m_walking[PathKey(dir)];
                j.letGo = m_folder.TakeLetGo();
                m_pool->Submit(j, m.uncompressedSize, CpuCostOf(m));
                continue;
            }
        }
        if (tiny)
            continue;  // handing it to a worker and back costs more than writing it
        Prepare(j);
        if (!j.dirProblem.empty()) {
            j.ran = true;
            continue;
        }
        j.letGo = m_folder.TakeLetGo();
        m_pool->Submit(j, m.uncompressedSize, CpuCostOf(m));
    }
    m_pool->Flush();
}

// Prepares a job on the caller's thread: the passwords known so far and, for a file, its
// folder (open already when the job goes to a worker; made here for one run on this thread).
void Extraction::Prepare(Job& job)
{
    const Plan& p = job.plan;
    const Member& m = m_cd.Members()[p.index];
    if (m.IsEncrypted())
        m_passwords.Equip(job);
    if (m_testOnly || p.kind != Kind::File || job.dir || !job.dirProblem.empty())
        return;
    if (MemberReader::Check(m_cd, m).status != ReadStatus::Ok)
        return;  // refused anyway; no folder for it
    job.dir = m_folder.FolderHandle(p.DirPath(), true, job.dirProblem);
    if (!job.dir && job.dirProblem.empty())
        job.dirProblem = std::strerror(errno);
}

// A password was learned: encrypted members in the window get it too, those still waiting
// before they start, those that found no password again.
void Extraction::RetryWithKnownPasswords(size_t from)
{
    if (m_pool->MaxWorkers() == 0)
        return;  // nothing ran ahead; every member is equipped when its turn comes
    for (size_t n = from; n < m_dispatched; ++n) {
        Job& job = Slot(n);
        // The plan is fixed; anything else of a job is read only as the pool allows.
        if (!Planner::NeedsJob(job.plan) || !m_cd.Members()[job.plan.index].IsEncrypted())
            continue;
        if (m_pool->IfNotStarted(job, [&](Job& j) { m_passwords.Equip(j); }))
            continue;
        m_pool->IfDone(job, [&](Job& j) {
            if (!j.dirProblem.empty() || j.outcome.status != ReadStatus::NeedPassword)
                return false;
            m_passwords.Equip(j);
            return true;
        });
    }
    m_pool->Flush();
}

// Runs on a worker or on the caller's thread. A lack of memory ends the member, not the
// call (nor the worker).
void Extraction::RunJob(MemberReader& reader, RunningJob job)
{
    try {
        RunJobSteps(reader, job);
    } catch (const std::bad_alloc&) {
        job.result.staged.Discard();
        job.result.outcome.status = ReadStatus::NoMemory;
        job.result.outcome.message.clear();  // the words come when it is retired
    }
}

// Touches only the job, the readers' shared allowances and what is fixed for the call.
void Extraction::RunJobSteps(MemberReader& reader, RunningJob job)
{
    job.work.letGo.clear();
    const Plan& p = job.order.plan;
    const Member& m = m_cd.Members()[p.index];
    static const std::vector<std::string> kNoPasswords;
    const auto& passwords = job.order.passwords ? *job.order.passwords : kNoPasswords;
    job.result.staged.Discard();
    job.result.writeError = 0;
    job.result.freeKnown = false;
    if (m_signals.Stopped()) {
        job.result.outcome = {ReadStatus::SinkStopped, {}, -1};
        return;
    }
    if (ReadOutcome checked = MemberReader::Check(m_cd, m); checked.status != ReadStatus::Ok) {
        job.result.outcome = checked;
        return;
    }
    if (job.order.walkOnWorker && !job.work.dir) {
        JobWork& w = job.work;
        w.dir = m_folder.WalkFrom(job.order.walk, p.DirPath(), w.madeFolders, w.passedFolders, w.dirProblem);
        if (!job.work.dir) {
            job.result.outcome = {};  // the folder's problem is the member's
            return;
        }
    }
    if (m_testOnly) {
        NullSink sink(m_signals);
        job.result.outcome = reader.Read(p.index, passwords, sink);
        if (job.result.outcome.status == ReadStatus::NeedPassword)
            m_signals.Uncount(sink.Counted());  // tried again with another password
        return;
    }
    if (p.kind == Kind::Link) {
        TextSink sink(kMaxLinkTarget);
        job.result.outcome = reader.Read(p.index, passwords, sink);
        if (sink.Overflowed())
            job.result.outcome = {ReadStatus::Damaged, "its link target is implausibly long", -1};
        job.result.linkTarget = sink.Text();
        m_signals.Count(job.result.linkTarget.size());
        return;
    }
    SpaceReservation::Ticket space;
    if (m.uncompressedSize > kSpaceCheckFrom &&
        !m_space.Reserve(job.work.DirFd(), m.uncompressedSize, space, job.result.freeBytes)) {
        job.result.outcome = {ReadStatus::SinkStopped, {}, -1};
        job.result.writeError = ENOSPC;
        job.result.freeKnown = true;
        return;
    }
    // Made with its final mode where the umask allows it, which saves a chmod.
    const mode_t mode = m.HasUnixMode() ? (m.UnixMode() & 0777) : 0666;
    if (!job.result.staged.Create(job.work.DirFd(), true, mode, &m_sweep)) {
        job.result.outcome = {ReadStatus::SinkStopped, {}, -1};
        job.result.writeError = errno;
        return;
    }
    const int fd = job.result.staged.Fd();
    const bool crlf = m_options.ConvertCRToCRLF && (m.internalAttributes & 1);
    if (!crlf && MemberReader::FitsIntoFile(m)) {
        job.result.outcome = reader.ReadIntoFile(p.index, fd, m_signals, job.result.writeError);
    } else {
        FileSink sink(fd, crlf, m_signals);
        job.result.outcome = reader.Read(p.index, passwords, sink);
        if (job.result.outcome.status == ReadStatus::Ok && !sink.Finish())
            job.result.outcome = {ReadStatus::SinkStopped, {}, -1};
        if (job.result.outcome.status == ReadStatus::NeedPassword)
            m_signals.Uncount(sink.Counted());
        job.result.writeError = sink.Error();
    }
    if (job.result.outcome.status != ReadStatus::Ok) {
        job.result.staged.Discard();
        return;
    }
    struct timespec times[2] = {{0, UTIME_OMIT}, MemberTime(m)};
    futimens(fd, times);
    if (!job.result.staged.ModeApplied())
        fchmod(fd, m.HasUnixMode() ? mode : (mode & ~m_umask));
    else if (m.HasUnixMode() && (mode & m_umask) != 0)
        fchmod(fd, mode);
    if (job.order.nameOnWorker && job.WalkMadeItsFolder())
        NameOnWorker(job);
}

// In a folder this job's walk made, the file takes its name at once (see Job.h): nothing is
// replaced, and a name found taken is left to the caller's thread, as is every other job's.
void Extraction::NameOnWorker(RunningJob job)
{
    struct stat st {};
    if (fstat(job.result.staged.Fd(), &st) != 0)
        return;
    const int error = job.result.staged.Commit(job.order.plan.FileName(), false);
    if (error == 0) {
        job.result.named = true;
        job.result.namedDevice = st.st_dev;
        job.result.namedInode = st.st_ino;
    } else if (error != EEXIST) {
        job.result.outcome = {ReadStatus::SinkStopped, {}, -1};
        job.result.writeError = error;
    }
}

// The call stopped before this member's turn: the file a worker named goes again (only that
// file: the name is looked at first).
void Extraction::Unname(Job& job)
{
    if (!job.named || !job.dir)
        return;
    struct stat st {};
    const char* name = job.plan.FileName();
    if (fstatat(job.DirFd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == job.namedDevice &&
        st.st_ino == job.namedInode)
        unlinkat(job.DirFd(), name, 0);
    job.named = false;
}

void Extraction::Run(const std::vector<std::string_view>& include, const std::vector<std::string_view>& exclude)
{
    if (m_cd.Damaged())
        m_reporter.Problem(m_cd.Problem(), EngineDamaged);
    if (!m_planner.Select(include, exclude, m_reporter))
        return;
    if (!m_testOnly) {
        std::string why;
        const char* folder = m_options.ExtractFolder ? m_options.ExtractFolder : "";
        if (!m_folder.Open(folder, why)) {
            m_reporter.Problem(why, EngineWriteFailed);
            return;
        }
    }
    // Out of memory between members, the call ends there, saying so; what was done stays done
    // and is counted.
    try {
        RunMembers();
    } catch (const std::bad_alloc&) {
        m_reporter.Problem(kNoMemoryToGoOn, EngineWriteFailed);
    }
    m_signals.StopAll();
    if (m_pool)
        m_pool->Stop();
    // What workers did beyond the last member retired goes: files they named, and (taken in
    // here, so that Finish removes them) the folders their walks made.
    for (auto& job : m_window) {
        Unname(*job);
        AdoptWalk(*job);
    }
    m_window.clear();  // staged files not committed go with their jobs
    if (!m_testOnly) {
        try {
            if (const int error = m_committer.CommitLinks(); error != 0)
                m_reporter.Problem(std::string(kLinksUnread) + std::strerror(error), EngineWriteFailed);
        } catch (const std::bad_alloc&) {
            m_reporter.Problem(kNoMemoryForLinks, EngineWriteFailed);
        }
        m_folder.Finish();
    }
    Summarize(m_outcomes.Counts(), static_cast<uint32_t>(m_planner.Selected().size()), m_testOnly, m_stopped,
              m_options, m_callbacks, m_reporter);
}

void Extraction::RunMembers()
{
    const size_t selected = m_planner.Selected().size();
    m_pool = std::make_unique<JobPool>(
        MaxWorkersFor(selected, m_threads), [this](MemberReader& reader, RunningJob job) { RunJob(reader, job); },
        [this] { return std::make_unique<MemberReader>(m_cd, m_budget, &m_threads); }, &m_threads);
    m_folder.HandOverLetGo(m_pool->MaxWorkers() > 0);  // the workers close them
    const size_t window = WindowFor(m_pool->MaxWorkers());
    // Topped up in small batches: a member's job is queued long before its turn, and the
    // workers have it done by then.
    const size_t refill = std::max<size_t>(1, window / 8);
    for (size_t n = 0; n < selected; ++n) {
        if (m_dispatched < n + window - refill + 1)
            DispatchUpTo(n + window);
        if (!Retire(n))
            break;
    }
}

bool Extraction::Retire(size_t n)
{
    Job& job = Slot(n);
    const Plan& p = job.plan;
    const Member& m = m_cd.Members()[p.index];
    const char* name = m_cd.NameZ(m);
    bool goOn = true;
    // The caller's stop is looked at between members as well as inside them.
    if (m_signals.CallerStopped() ||
        (m_callbacks.ServiceCallback && m_callbacks.ServiceCallback(name, m.uncompressedSize) == 1)) {
        m_stopped = true;
        m_reporter.Problem(std::string("stopped before ") + name, EngineStopped);
        return false;
    }
    switch (p.kind) {
    case Kind::Refused:
        m_outcomes.Failed(name, EngineWarning, SkippedMessage(name, p.refusal), p.refusal);
        break;
    case Kind::Folder:
        goOn = RetireFolder(p);
        m_claims.Remove(job.claims);
        break;
    case Kind::File:
    case Kind::Link:
        m_claims.Remove(job.claims);  // before a link's plan moves on
        RetireFileOrLink(n, job);
        Settle(job);
        if (m_outcomes.AnyStopped()) {
            m_stopped = true;
            goOn = false;
        }
        break;
    }
    m_window.pop_front();
    ++m_first;
    return goOn;
}

bool Extraction::RetireFolder(const Plan& p)
{
    if (p.target.empty()) {
        m_outcomes.FolderDone(m_cd.NameZ(m_cd.Members()[p.index]), {});  // testing, or folders are not kept
        return true;
    }
    std::string why;
    const Member& m = m_cd.Members()[p.index];
    if (m_folder.Folder(p.target, true, why) < 0) {
        m_outcomes.Failed(m_cd.NameZ(m), EngineWriteFailed, "cannot create " + p.target + ": " + why, why);
        return true;
    }
    m_folder.MarkUsed(p.target);
    m_folder.NoteFolderMember(p.target, m.UnixMode(), m.HasUnixMode(), MemberTime(m));
    m_outcomes.FolderDone(m_cd.NameZ(m), "   creating: " + p.target);
    return true;
}

Job& Extraction::WaitFor(Job& job)
{
    if (job.queued) {
        m_pool->Await(job, m_mainReader);
        AdoptWalk(job);
    } else if (!job.ran) {
        Prepare(job);
        if (job.dirProblem.empty())
            RunOnCaller(job);
        job.ran = true;
    }
    return job;
}

// Takes in the folder a worker walked to and those it made (once the job is back).
void Extraction::AdoptWalk(Job& job)
{
    if (!job.walkOnWorker)
        return;
    // A folder the walk made stays open only while a member in flight goes there too: a
    // tree of a folder per member would only churn the cache. A later member walks there
    // again from the folder above, which is open, and then it is kept.
    const std::string_view dir = job.plan.DirPath();
    m_folder.Adopt(dir, job.dir, job.madeFolders, job.passedFolders, !job.WalkMadeItsFolder() || m_claims.Claimed(dir));
    job.madeFolders.clear();
    job.passedFolders.clear();
    if (auto it = m_walking.find(PathKey(dir)); it != m_walking.end() && --it.value() == 0)
        m_walking.erase(it);
    job.walk = {};
    job.walkOnWorker = false;
}

// After a member is retired: takes it back from the workers (or waits for the one on it)
// and drops what it left.
void Extraction::Settle(Job& job)
{
    if (job.queued)
        m_pool->Withdraw(job);
    AdoptWalk(job);
    job.ran = true;
    job.staged.Discard();
    job.dir.reset();
    job.passwords.reset();
}

// A member that needs a password gets one (true), or ends here: declined or wrong.
bool Extraction::PasswordFound(size_t n, Job& job, const char* sName)
{
    if (job.outcome.status != ReadStatus::NeedPassword)
        return true;
    const uint64_t before = m_passwords.Version();
    bool declined = false;
    const bool obtained = m_passwords.Obtain(job, sName, m_callbacks, m_reporter, [this](Job& j) { RunOnCaller(j); },
                                             declined);
    if (m_passwords.Version() != before)
        RetryWithKnownPasswords(n + 1);
    if (obtained)
        return !StoppedInside(job, sName);
    const std::string line = SkippedMessage(sName, job.outcome.message);
    if (declined)
        m_outcomes.Declined(sName, EnginePassword, line, job.outcome.message);
    else
        m_outcomes.Failed(sName, EnginePassword, line, job.outcome.message);
    return false;
}

// The caller stopped the call while this member was on its way: it ends here, and nothing
// of it stays (its staged file went with the stop).
bool Extraction::StoppedInside(const Job& job, const char* sName)
{
    if (job.outcome.status != ReadStatus::SinkStopped || !m_signals.CallerStopped())
        return false;
    m_outcomes.Stopped(sName);
    return true;
}

void Extraction::RetireFileOrLink(size_t n, Job& job)
{
    const Plan& p = job.plan;
    const Member& m = m_cd.Members()[p.index];
    const char* name = m_cd.NameZ(m);
    if (p.kind == Kind::Link && !m_testOnly) {
        // A link's target decides first whether it may be made at all.
        WaitFor(job);
        if (StoppedInside(job, name) || !PasswordFound(n, job, name))
            return;
        if (job.outcome.status == ReadStatus::Ok && !LinkStaysInside(p.target, job.linkTarget)) {
            m_outcomes.Failed(name, EngineWarning,
                              std::string("skipped the link ") + name + ": its target " + job.linkTarget +
                                  " leads out of the folder",
                              "its target " + job.linkTarget + " leads out of the folder");
            return;
        }
    }
    bool replace = false;
    // The work first (it asks nothing): a worker may have made the member's folder.
    if (p.kind == Kind::File && !m_testOnly) {
        WaitFor(job);
        if (StoppedInside(job, name))
            return;
    }
    // In a folder this call made, only this call can have put a file of that name (an
    // archive may hold a name twice): the question waits for the name to be found taken.
    const bool fresh = !m_testOnly && p.kind == Kind::File && (job.named || m_folder.CreatedByThisCall(p.DirPath()));
    if (!m_testOnly && !fresh) {
        switch (m_overwrite.Decide(p, m, name, m_folder)) {
        case OverwritePolicy::Verdict::Settled:
            return;
        case OverwritePolicy::Verdict::Replace:
            replace = true;
            break;
        case OverwritePolicy::Verdict::Write:
            break;
        }
    }

    WaitFor(job);
    if (StoppedInside(job, name) || !PasswordFound(n, job, name))
        return;
    switch (job.outcome.status) {
    case ReadStatus::Ok:
    case ReadStatus::NeedPassword:  // handled above
        break;
    case ReadStatus::Unsupported:
        m_outcomes.Failed(name, EngineWarning, SkippedMessage(name, job.outcome.message), job.outcome.message);
        return;
    case ReadStatus::Damaged:
        m_outcomes.Failed(name, EngineDamaged, MemberErrorMessage(m_testOnly, name, job.outcome.message),
                          job.outcome.message);
        return;
    case ReadStatus::NoMemory: {
        // The member may be sound: a resource failed, as a full disk would.
        const std::string why = job.outcome.message.empty() ? kNotEnoughMemory : job.outcome.message;
        m_outcomes.Failed(name, EngineWriteFailed, MemberErrorMessage(m_testOnly, name, why), why);
        return;
    }
    case ReadStatus::SinkStopped: {
        std::string why;
        if (job.writeError == ENOSPC) {
            uint64_t fsId = 0;
            if (!job.freeKnown)
                job.freeKnown = SpaceReservation::FreeSpace(job.DirFd(), job.freeBytes, fsId);
            why = "not enough space on the disk (" + SizeText(m.uncompressedSize) + " needed" +
                  (job.freeKnown ? ", " + SizeText(job.freeBytes) + " free)" : std::string(")"));
        } else {
            why = std::strerror(job.writeError ? job.writeError : EIO);
        }
        m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, why), why);
        return;
    }
    }
    if (m_testOnly) {
        m_outcomes.Done(name, std::string("    testing: ") + name + "  OK");
        return;
    }
    if (p.kind == Kind::Link) {
        // Made at the end; its folder now, so a later member cannot claim the name.
        std::string why;
        if (m_folder.Folder(p.DirPath(), true, why) < 0) {
            m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, why), why);
            return;
        }
        m_committer.DeferLink(job, replace);
        return;
    }
    if (!job.dir) {
        m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, job.dirProblem), job.dirProblem);
        return;
    }
    if (job.named) {
        job.named = false;
        m_committer.Named(job);
        return;
    }
    if (!fresh) {
        m_committer.CommitFile(job, replace);
        return;
    }
    if (m_committer.CommitFile(job, false, false) != Committer::Result::Taken)
        return;
    switch (m_overwrite.Decide(p, m, name, m_folder)) {
    case OverwritePolicy::Verdict::Settled:
        return;
    case OverwritePolicy::Verdict::Replace:
        m_committer.CommitFile(job, true);
        return;
    case OverwritePolicy::Verdict::Write:  // gone again since
        m_committer.CommitFile(job, false);
        return;
    }
}

}  // namespace

void RunExtraction(const CentralDirectory& cd, const UnzipOptions& options, EngineCallbacks& callbacks,
                   const UnzipExtras* pExtras, const std::vector<std::string_view>& include,
                   const std::vector<std::string_view>& exclude, Reporter& reporter)
{
    Extraction(cd, options, callbacks, pExtras, reporter).Run(include, exclude);
}

}  // namespace crvx
