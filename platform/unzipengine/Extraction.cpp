#include "Extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "MemberPath.h"
#include "MemberReader.h"
#include "MemberSinks.h"
#include "TargetFolder.h"

namespace crvx {

namespace {

constexpr int kPasswordAttempts = 3;
constexpr size_t kMaxLinkTarget = 4096;
constexpr size_t kMaxWorkers = 16;
constexpr size_t kJobsPerWorker = 16;

enum class Kind { File, Link, Folder, Refused };

// What the engine does with one selected member, worked out before any callback.
struct Plan {
    size_t index = 0;
    Kind kind = Kind::File;
    std::string target;  // relative path below the extract folder
    std::string dirPath; // its folder part ("" for the extract folder itself)
    std::string fileName;
    std::string refusal;
};

// The work on one member that may run on a worker thread: decode, check, write to a
// temporary file beside the target. It never touches the member's final name.
struct Job {
    size_t plan = 0;
    std::shared_ptr<const std::vector<std::string>> passwords;
    uint64_t passwordsVersion = 0;
    UniqueFd dir;             // the target's folder, for files being extracted
    std::string dirProblem;   // why that folder could not be made
    bool started = false;     // a worker took it (guarded by the extraction's mutex)
    bool queued = false;      // handed to the workers
    bool replace = false;     // a link waiting for the end of the call may replace what is there
    // results
    bool done = false;
    ReadOutcome outcome;
    std::string tempName;     // the checked file, when outcome is Ok, until committed
    std::string linkTarget;
    int writeError = 0;       // errno of a failed write
};

std::string SizeText(uint64_t n) { return std::to_string(n) + " bytes"; }

mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

struct timespec MemberTime(const Member& m)
{
    if (m.hasUnixMtime)
        return {static_cast<time_t>(m.unixMtime), 0};
    // mktime takes a process-wide lock and looks at the time zone file on every call: ask
    // it once per date and hour on each thread, and add minutes and seconds.
    thread_local std::unordered_map<uint32_t, time_t> hours;
    const uint32_t key = (static_cast<uint32_t>(m.dosDate) << 5) | (m.dosTime >> 11);
    auto found = hours.find(key);
    if (found == hours.end()) {
        struct tm tm {};
        tm.tm_year = (m.dosDate >> 9) + 80;
        tm.tm_mon = ((m.dosDate >> 5) & 15) - 1;
        tm.tm_mday = m.dosDate & 31;
        tm.tm_hour = m.dosTime >> 11;
        tm.tm_isdst = -1;
        if (hours.size() > 4096)
            hours.clear();
        found = hours.emplace(key, mktime(&tm)).first;
    }
    return {found->second + ((m.dosTime >> 5) & 63) * 60 + (m.dosTime & 31) * 2, 0};
}

bool MatchesIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string FoldCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

class Extraction {
public:
    Extraction(const CentralDirectory& cd, const UnzipOptions& options, EngineCallbacks& callbacks,
               Reporter& reporter)
        : m_cd(cd), m_options(options), m_callbacks(callbacks), m_reporter(reporter),
          m_budget(MemoryBudget::ForThisMachine()), m_mainReader(cd, m_budget),
          m_umask(CurrentUmask())
    {
        m_known = std::make_shared<const std::vector<std::string>>();
    }
    ~Extraction() { StopWorkers(); }

    void Run(const std::vector<std::string_view>& include, const std::vector<std::string_view>& exclude);

private:
    bool Select(const std::vector<std::string_view>& include, const std::vector<std::string_view>& exclude);
    void MakePlans();
    void StartWorkers();
    void StopWorkers();
    void Prepare(Job& job);
    void RetryWithKnownPasswords(size_t from);
    void DispatchUpTo(size_t end);
    void WorkerLoop();
    void RunJob(MemberReader& reader, Job& job);
    Job& WaitFor(size_t plan);
    void Settle(size_t plan);
    bool Retire(size_t plan);
    bool RetireFolder(const Plan& p);
    void RetireFileOrLink(const Plan& p, const Member& m);
    bool ObtainPassword(const Plan& p, Job& job);
    bool Commit(const Plan& p, const Member& m, Job& job, bool bReplace);
    void CommitLinks();
    void Summarize();

    const CentralDirectory& m_cd;
    const UnzipOptions& m_options;
    EngineCallbacks& m_callbacks;
    Reporter& m_reporter;
    MemoryBudget m_budget;  // decoder memory of the whole call, over all threads
    MemberReader m_mainReader;
    mode_t m_umask;
    bool m_testOnly = false;
    TargetFolder m_folder;

    std::vector<size_t> m_selected;
    std::vector<Plan> m_plans;
    std::vector<std::unique_ptr<Job>> m_jobs;  // by plan, null for members without a job
    // Links are made after every file and folder, so none can change where another member
    // goes, and each is checked against the folder as it then is.
    std::vector<size_t> m_deferredLinks;  // plans, in archive order

    // Passwords that opened a member in this call, the last one first.
    std::shared_ptr<const std::vector<std::string>> m_known;
    uint64_t m_knownVersion = 0;
    int m_sticky = 0;  // OverwriteAll or OverwriteNone once answered

    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_jobDone;
    std::deque<Job*> m_queue;
    std::unordered_multiset<std::string> m_pendingTargets;  // of members queued, not yet retired
    std::vector<std::thread> m_workers;
    bool m_shutdown = false;
    size_t m_dispatched = 0;

    uint32_t m_done = 0, m_skipped = 0, m_failed = 0;
};

bool Extraction::Select(const std::vector<std::string_view>& include,
                        const std::vector<std::string_view>& exclude)
{
    const bool exact = m_options.CaseSensitiveFileNames != 0;
    auto key = [&](std::string_view s) { return exact ? std::string(s) : FoldCase(s); };
    std::unordered_map<std::string, size_t> wanted;
    for (size_t i = 0; i < include.size(); ++i)
        wanted.emplace(key(include[i]), i);
    std::vector<bool> matched(include.size(), false);
    const auto& members = m_cd.Members();
    for (size_t i = 0; i < members.size(); ++i) {
        std::string_view name = m_cd.Name(members[i]);
        if (!include.empty()) {
            auto found = wanted.find(key(name));
            if (found == wanted.end())
                continue;
            matched[found->second] = true;
        }
        if (std::any_of(exclude.begin(), exclude.end(), [&](std::string_view x) {
                return exact ? x == name : MatchesIgnoringCase(x, name);
            }))
            continue;
        m_selected.push_back(i);
    }
    for (size_t i = 0; i < include.size(); ++i)
        if (!matched[i])
            m_reporter.Problem("no member matches " + std::string(include[i]), EngineWarning);
    if (!include.empty() && m_selected.empty()) {
        m_reporter.Problem("no member of the archive matches the names given", EngineNoMatch);
        return false;
    }
    return true;
}

void Extraction::MakePlans()
{
    m_plans.resize(m_selected.size());
    m_jobs.resize(m_selected.size());
    const bool keepFolders = m_options.UseFolderNames != 0;
    for (size_t i = 0; i < m_selected.size(); ++i) {
        Plan& p = m_plans[i];
        p.index = m_selected[i];
        const Member& m = m_cd.Members()[p.index];
        p.kind = m_cd.IsFolder(m) ? Kind::Folder : m.IsSymlink() ? Kind::Link : Kind::File;
        if (p.kind == Kind::Folder && (!keepFolders || m_testOnly))
            continue;
        if (!MakeTargetPath(m_cd.Name(m), keepFolders, m_options.SpaceToUnderScore != 0, p.target,
                            p.refusal) &&
            !m_testOnly)
            p.kind = Kind::Refused;
        size_t slash = p.target.rfind('/');
        p.dirPath = slash == std::string::npos ? std::string() : p.target.substr(0, slash);
        p.fileName = slash == std::string::npos ? p.target : p.target.substr(slash + 1);
        if (p.kind == Kind::File || p.kind == Kind::Link) {
            m_jobs[i] = std::make_unique<Job>();
            m_jobs[i]->plan = i;
        }
    }
}

void Extraction::StartWorkers()
{
    size_t jobs = std::count_if(m_jobs.begin(), m_jobs.end(), [](const auto& j) { return j != nullptr; });
    size_t workers = std::min<size_t>({kMaxWorkers, std::max(1u, std::thread::hardware_concurrency()), jobs / 2});
    for (size_t i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { WorkerLoop(); });
}

void Extraction::StopWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        m_queue.clear();
    }
    m_jobReady.notify_all();
    for (auto& t : m_workers)
        t.join();
    m_workers.clear();
}

void Extraction::WorkerLoop()
{
    MemberReader reader(m_cd, m_budget);
    for (;;) {
        Job* job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [&] { return m_shutdown || !m_queue.empty(); });
            if (m_shutdown)
                return;
            job = m_queue.front();
            m_queue.pop_front();
            job->started = true;
        }
        RunJob(reader, *job);
        {
            std::lock_guard lock(m_mutex);
            job->done = true;
        }
        m_jobDone.notify_one();
    }
}

// Prepares a job on the caller's thread: its folder is made here, so workers never walk
// paths.
void Extraction::Prepare(Job& job)
{
    const Plan& p = m_plans[job.plan];
    const Member& m = m_cd.Members()[p.index];
    if (m.IsEncrypted()) {
        job.passwords = m_known;
        job.passwordsVersion = m_knownVersion;
    }
    if (m_testOnly || p.kind != Kind::File || job.dir.Get() >= 0 || !job.dirProblem.empty())
        return;
    if (MemberReader::Check(m).status != ReadStatus::Ok)
        return;  // refused anyway; no folder for it
    int fd = m_folder.Folder(p.dirPath, true, job.dirProblem);
    if (fd >= 0)
        job.dir.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (job.dir.Get() < 0 && job.dirProblem.empty())
        job.dirProblem = std::strerror(errno);
}

// A password was learned: encrypted members already handed to the workers get it too,
// those still waiting before they start, those that found no password again.
void Extraction::RetryWithKnownPasswords(size_t from)
{
    if (m_workers.empty())
        return;
    std::lock_guard lock(m_mutex);
    for (size_t i = from; i < m_dispatched; ++i) {
        Job* job = m_jobs[i].get();
        if (!job || !m_cd.Members()[m_plans[i].index].IsEncrypted() || !job->dirProblem.empty())
            continue;
        bool waiting = !job->started;
        bool refused = job->done && job->outcome.status == ReadStatus::NeedPassword;
        if (!waiting && !refused)
            continue;
        job->passwords = m_known;
        job->passwordsVersion = m_knownVersion;
        if (refused) {
            job->done = job->started = false;
            m_queue.push_back(job);
        }
    }
    m_jobReady.notify_all();
}

// Queues the jobs of the plans before `end` that are not queued yet.
void Extraction::DispatchUpTo(size_t end)
{
    if (m_workers.empty())
        return;
    end = std::min(end, m_plans.size());
    size_t queued = 0;
    for (; m_dispatched < end; ++m_dispatched) {
        Job* job = m_jobs[m_dispatched].get();
        if (!job)
            continue;
        const Plan& p = m_plans[m_dispatched];
        // A folder must not be made where an earlier member, not yet written, puts a file
        // or a link: that member would then fail where it should succeed.
        bool clash = false;
        for (size_t at = 0; !clash && at != std::string::npos && !p.dirPath.empty();) {
            at = p.dirPath.find('/', at + 1);
            clash = m_pendingTargets.count(p.dirPath.substr(0, at)) > 0;
        }
        m_pendingTargets.insert(p.target);
        if (clash)
            continue;  // runs on this thread when its turn comes
        Prepare(*job);
        if (!job->dirProblem.empty()) {
            job->done = true;
            continue;
        }
        std::lock_guard lock(m_mutex);
        job->queued = true;
        m_queue.push_back(job);
        ++queued;
    }
    if (queued == 1)
        m_jobReady.notify_one();
    else if (queued > 1)
        m_jobReady.notify_all();
}

// After a member is retired: waits for work still running on it, removes what it left and
// closes its folder.
void Extraction::Settle(size_t plan)
{
    Job& job = *m_jobs[plan];
    if (job.queued) {
        std::unique_lock lock(m_mutex);
        m_jobDone.wait(lock, [&] { return job.done; });
    }
    job.done = true;
    if (!job.tempName.empty()) {
        unlinkat(job.dir.Get(), job.tempName.c_str(), 0);
        job.tempName.clear();
    }
    job.dir.Reset();
    job.passwords.reset();
}

Job& Extraction::WaitFor(size_t plan)
{
    Job& job = *m_jobs[plan];
    if (!job.queued) {
        if (!job.done) {
            Prepare(job);
            if (job.dirProblem.empty())
                RunJob(m_mainReader, job);
            job.done = true;
        }
        return job;
    }
    std::unique_lock lock(m_mutex);
    m_jobDone.wait(lock, [&] { return job.done; });
    return job;
}

void Extraction::RunJob(MemberReader& reader, Job& job)
{
    const Plan& p = m_plans[job.plan];
    const Member& m = m_cd.Members()[p.index];
    static const std::vector<std::string> kNoPasswords;
    const auto& passwords = job.passwords ? *job.passwords : kNoPasswords;
    if (!job.tempName.empty()) {
        unlinkat(job.dir.Get(), job.tempName.c_str(), 0);
        job.tempName.clear();
    }
    job.writeError = 0;
    if (m_stop.load()) {
        job.outcome = {ReadStatus::SinkStopped, {}, -1};
        return;
    }
    if (ReadOutcome checked = MemberReader::Check(m); checked.status != ReadStatus::Ok) {
        job.outcome = checked;
        return;
    }
    if (m_testOnly) {
        NullSink sink(m_stop);
        job.outcome = reader.Read(p.index, passwords, sink);
        return;
    }
    if (p.kind == Kind::Link) {
        TextSink sink(kMaxLinkTarget);
        job.outcome = reader.Read(p.index, passwords, sink);
        if (sink.Overflowed())
            job.outcome = {ReadStatus::Damaged, "its link target is implausibly long", -1};
        job.linkTarget = sink.Text();
        return;
    }
    if (m.uncompressedSize > 65536) {
        struct statvfs fs {};
        if (fstatvfs(job.dir.Get(), &fs) == 0 &&
            m.uncompressedSize / fs.f_frsize >= static_cast<uint64_t>(fs.f_bavail)) {
            job.outcome = {ReadStatus::SinkStopped, {}, -1};
            job.writeError = ENOSPC;
            return;
        }
    }
    std::string name;
    UniqueFd fd;
    for (int attempt = 0; attempt < 8 && fd.Get() < 0; ++attempt) {
        name = m_folder.NewTempName();
        // Read and write: a large stored member's CRC is read back from its copy.
        fd.Reset(openat(job.dir.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.Get() < 0) {
        job.outcome = {ReadStatus::SinkStopped, {}, -1};
        job.writeError = errno;
        return;
    }
    const bool crlf = m_options.ConvertCRToCRLF && (m.internalAttributes & 1);
    if (!crlf && MemberReader::FitsIntoFile(m)) {
        job.outcome = reader.ReadIntoFile(p.index, fd.Get(), m_stop, job.writeError);
    } else {
        FileSink sink(fd.Get(), crlf, m_stop);
        job.outcome = reader.Read(p.index, passwords, sink);
        if (job.outcome.status == ReadStatus::Ok && !sink.Finish())
            job.outcome = {ReadStatus::SinkStopped, {}, -1};
        job.writeError = sink.Error();
    }
    if (job.outcome.status == ReadStatus::Ok) {
        struct timespec times[2] = {{0, UTIME_OMIT}, MemberTime(m)};
        futimens(fd.Get(), times);
        fchmod(fd.Get(), m.HasUnixMode() ? (m.UnixMode() & 0777) : (0666 & ~m_umask));
        if (close(fd.Release()) != 0) {
            job.outcome = {ReadStatus::SinkStopped, {}, -1};
            job.writeError = errno;
        } else {
            job.tempName = name;
            return;
        }
    }
    fd.Reset();
    unlinkat(job.dir.Get(), name.c_str(), 0);
}

void Extraction::Run(const std::vector<std::string_view>& include,
                     const std::vector<std::string_view>& exclude)
{
    m_testOnly = m_options.TestZip != 0;
    if (m_cd.Damaged())
        m_reporter.Problem(m_cd.Problem(), EngineDamaged);
    if (!Select(include, exclude))
        return;
    MakePlans();
    if (!m_testOnly) {
        std::string why;
        const char* folder = m_options.ExtractFolder ? m_options.ExtractFolder : "";
        if (!m_folder.Open(folder, why)) {
            m_reporter.Problem(why, EngineWriteFailed);
            return;
        }
    }
    StartWorkers();
    const size_t window = std::max<size_t>(1, m_workers.size() * kJobsPerWorker);
    for (size_t i = 0; i < m_plans.size(); ++i) {
        if (m_dispatched < i + window / 2 + 1)
            DispatchUpTo(i + window);
        if (!Retire(i))
            break;
    }
    m_stop = true;
    StopWorkers();
    for (auto& job : m_jobs)
        if (job && !job->tempName.empty())
            unlinkat(job->dir.Get(), job->tempName.c_str(), 0);
    if (!m_testOnly) {
        CommitLinks();
        m_folder.Finish();
    }
    Summarize();
}

bool Extraction::Retire(size_t plan)
{
    const Plan& p = m_plans[plan];
    const Member& m = m_cd.Members()[p.index];
    const char* name = m_cd.NameZ(m);
    if (m_callbacks.ServiceCallback && m_callbacks.ServiceCallback(name, m.uncompressedSize) == 1) {
        m_reporter.Problem(std::string("stopped before ") + name, EngineStopped);
        return false;
    }
    switch (p.kind) {
    case Kind::Refused:
        ++m_skipped;
        m_reporter.Problem(std::string("skipped ") + name + ": " + p.refusal, EngineWarning);
        return true;
    case Kind::Folder:
        return RetireFolder(p);
    case Kind::File:
    case Kind::Link:
        RetireFileOrLink(p, m);
        Settle(plan);
        if (auto it = m_pendingTargets.find(p.target); it != m_pendingTargets.end())
            m_pendingTargets.erase(it);
        return !m_stop.load();
    }
    return true;
}

bool Extraction::RetireFolder(const Plan& p)
{
    if (p.target.empty())
        return true;  // testing, or folders are not kept
    std::string why;
    if (m_folder.Folder(p.target, true, why) < 0) {
        ++m_failed;
        m_reporter.Problem("cannot create " + p.target + ": " + why, EngineWriteFailed);
        return true;
    }
    const Member& m = m_cd.Members()[p.index];
    m_folder.MarkUsed(p.target);
    m_folder.NoteFolderMember(p.target, m.UnixMode(), m.HasUnixMode(), MemberTime(m));
    m_reporter.Info("   creating: " + p.target);
    return true;
}

bool Extraction::ObtainPassword(const Plan& p, Job& job)
{
    const char* name = m_cd.NameZ(m_cd.Members()[p.index]);
    // Passwords learned while this member waited in the queue come first.
    if (job.passwordsVersion != m_knownVersion && !m_known->empty()) {
        job.passwords = m_known;
        job.passwordsVersion = m_knownVersion;
        RunJob(m_mainReader, job);
        if (job.outcome.status != ReadStatus::NeedPassword)
            return true;
    }
    for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
        char buffer[256] = {};
        std::string prompt = std::string("Password for ") + name;
        if (!m_callbacks.PasswordCallback ||
            m_callbacks.PasswordCallback(buffer, sizeof buffer, prompt.c_str(), name) != 0) {
            job.outcome = {ReadStatus::NeedPassword, "no password was given", -1};
            return false;
        }
        std::string password(buffer, strnlen(buffer, sizeof buffer));
        job.passwords = std::make_shared<const std::vector<std::string>>(1, password);
        RunJob(m_mainReader, job);
        if (job.outcome.status != ReadStatus::NeedPassword) {
            if (job.outcome.status == ReadStatus::Ok) {
                auto known = std::make_shared<std::vector<std::string>>(*m_known);
                known->erase(std::remove(known->begin(), known->end(), password), known->end());
                known->insert(known->begin(), password);
                m_known = std::move(known);
                ++m_knownVersion;
                RetryWithKnownPasswords(static_cast<size_t>(&p - m_plans.data()) + 1);
            }
            return true;
        }
        if (attempt + 1 < kPasswordAttempts)
            m_reporter.Info(std::string("wrong password for ") + name);
    }
    job.outcome = {ReadStatus::NeedPassword, "wrong password", -1};
    return false;
}

void Extraction::RetireFileOrLink(const Plan& p, const Member& m)
{
    const char* name = m_cd.NameZ(m);
    Job* early = nullptr;
    if (p.kind == Kind::Link && !m_testOnly) {
        // A link's target decides first whether it may be made at all.
        early = &WaitFor(&p - m_plans.data());
        if (early->outcome.status == ReadStatus::NeedPassword && !ObtainPassword(p, *early)) {
            ++m_skipped;
            m_reporter.Problem(std::string("skipped ") + name + ": " + early->outcome.message, EnginePassword);
            return;
        }
        if (early->outcome.status == ReadStatus::Ok && !LinkStaysInside(p.target, early->linkTarget)) {
            ++m_skipped;
            m_reporter.Problem(std::string("skipped the link ") + name + ": its target " + early->linkTarget +
                                   " leads out of the folder",
                               EngineWarning);
            return;
        }
    }
    bool replace = false;
    if (!m_testOnly) {
        std::string why;
        int dirFd = m_folder.Folder(p.dirPath, false, why);
        struct stat st {};
        bool exists = dirFd >= 0 && fstatat(dirFd, p.fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (dirFd < 0 && why.find("does not exist") == std::string::npos) {
            ++m_failed;
            m_reporter.Problem(std::string("cannot write ") + name + ": " + why, EngineWriteFailed);
            return;
        }
        if (exists) {
            if (S_ISDIR(st.st_mode)) {
                ++m_failed;
                m_reporter.Problem(std::string("cannot write ") + name + ": a folder of that name exists",
                                   EngineWriteFailed);
                return;
            }
            if (m_options.ExtractOnlyNewer && MemberTime(m).tv_sec <= st.st_mtim.tv_sec) {
                ++m_skipped;
                m_reporter.Info(std::string("skipped ") + name + ": the existing file is not older");
                return;
            }
            int answer;
            if (m_sticky)
                answer = m_sticky == OverwriteAll ? OverwriteYes : OverwriteNo;
            else if (m_options.PromptToOverwrite) {
                std::string full = m_folder.FullPath(p.target);
                answer = m_callbacks.ReplaceCallback ? m_callbacks.ReplaceCallback(full.c_str()) : OverwriteNo;
                if (answer == OverwriteAll || answer == OverwriteNone)
                    m_sticky = answer;
                answer = answer == OverwriteAll || answer == OverwriteYes ? OverwriteYes : OverwriteNo;
            } else if (m_options.OverwriteExisting)
                answer = OverwriteYes;
            else {
                ++m_skipped;
                m_reporter.Problem(std::string("kept the existing file ") + m_folder.FullPath(p.target) +
                                       " (overwriting is off)",
                                   EngineWarning);
                return;
            }
            if (answer != OverwriteYes) {
                ++m_skipped;
                m_reporter.Info(std::string("kept the existing file ") + m_folder.FullPath(p.target));
                return;
            }
            replace = true;
        }
    }

    Job& job = WaitFor(&p - m_plans.data());
    if (job.outcome.status == ReadStatus::NeedPassword && !ObtainPassword(p, job)) {
        ++m_skipped;
        m_reporter.Problem(std::string("skipped ") + name + ": " + job.outcome.message, EnginePassword);
        return;
    }
    switch (job.outcome.status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::NeedPassword:
        break;  // handled above
    case ReadStatus::Unsupported:
        ++m_skipped;
        m_reporter.Problem(std::string("skipped ") + name + ": " + job.outcome.message, EngineWarning);
        return;
    case ReadStatus::Damaged:
        ++m_failed;
        m_reporter.Problem(std::string(m_testOnly ? "error testing " : "error extracting ") + name + ": " +
                               job.outcome.message,
                           EngineDamaged);
        return;
    case ReadStatus::SinkStopped:
        if (m_stop.load())
            return;
        ++m_failed;
        m_reporter.Problem(std::string("cannot write ") + name + ": " +
                               (job.writeError == ENOSPC ? std::string("not enough space on the disk (") +
                                                               SizeText(m.uncompressedSize) + " needed)"
                                                         : std::strerror(job.writeError ? job.writeError : EIO)),
                           EngineWriteFailed);
        return;
    }
    if (m_testOnly) {
        ++m_done;
        m_reporter.Info(std::string("    testing: ") + name + "  OK");
        return;
    }
    if (p.kind == Kind::Link && job.dir.Get() < 0) {
        int fd = m_folder.Folder(p.dirPath, true, job.dirProblem);
        if (fd >= 0)
            job.dir.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    }
    if (job.dir.Get() < 0) {
        ++m_failed;
        m_reporter.Problem(std::string("cannot write ") + name + ": " + job.dirProblem, EngineWriteFailed);
        return;
    }
    if (p.kind == Kind::Link) {
        job.replace = replace;
        m_deferredLinks.push_back(static_cast<size_t>(&p - m_plans.data()));
        return;
    }
    if (Commit(p, m, job, replace)) {
        ++m_done;
        m_folder.MarkUsed(p.dirPath);
    }
}

void Extraction::CommitLinks()
{
    std::unordered_multiset<std::string> later;
    for (size_t plan : m_deferredLinks)
        later.insert(m_plans[plan].target);
    for (size_t plan : m_deferredLinks) {
        const Plan& p = m_plans[plan];
        const Member& m = m_cd.Members()[p.index];
        Job& job = *m_jobs[plan];
        later.erase(later.find(p.target));
        std::string why;
        // Its folder was made when the link's turn came; only the descriptor was let go.
        if (int fd = m_folder.Folder(p.dirPath, true, why); fd >= 0)
            job.dir.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        struct stat st {};
        if (job.dir.Get() < 0) {
            ++m_failed;
            m_reporter.Problem(std::string("cannot write ") + m_cd.NameZ(m) + ": " +
                                   (why.empty() ? std::strerror(errno) : why),
                               EngineWriteFailed);
        } else if (fstatat(job.dir.Get(), p.fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            ++m_failed;
            m_reporter.Problem(std::string("cannot write ") + m_cd.NameZ(m) + ": a folder of that name exists",
                               EngineWriteFailed);
        } else if (!m_folder.LinkResolvesInside(p.target, job.linkTarget, later, why)) {
            ++m_skipped;
            m_reporter.Problem(std::string("skipped the link ") + m_cd.NameZ(m) + ": its target " + job.linkTarget +
                                   " " + why,
                               EngineWarning);
        } else if (Commit(p, m, job, job.replace)) {
            ++m_done;
            m_folder.MarkUsed(p.dirPath);
            m_folder.NoteLink(p.target, job.linkTarget);
        }
        job.dir.Reset();
    }
    m_deferredLinks.clear();
}

bool Extraction::Commit(const Plan& p, const Member& m, Job& job, bool bReplace)
{
    const char* name = m_cd.NameZ(m);
    const int dirFd = job.dir.Get();
    if (p.kind == Kind::Link) {
        job.tempName = m_folder.NewTempName();
        if (symlinkat(job.linkTarget.c_str(), dirFd, job.tempName.c_str()) != 0) {
            job.tempName.clear();
            ++m_failed;
            m_reporter.Problem(std::string("cannot create the link ") + name + ": " + std::strerror(errno),
                               EngineWriteFailed);
            return false;
        }
    }
    // Without consent the rename must not replace anything, even a file that appeared
    // since the check.
    unsigned flags = bReplace ? 0 : RENAME_NOREPLACE;
    if (renameat2(dirFd, job.tempName.c_str(), dirFd, p.fileName.c_str(), flags) != 0) {
        int error = errno;
        unlinkat(dirFd, job.tempName.c_str(), 0);
        job.tempName.clear();
        if (error == EEXIST) {
            ++m_skipped;
            m_reporter.Problem(std::string("kept the existing file ") + m_folder.FullPath(p.target), EngineWarning);
        } else {
            ++m_failed;
            m_reporter.Problem(std::string("cannot write ") + name + ": " + std::strerror(error), EngineWriteFailed);
        }
        return false;
    }
    job.tempName.clear();
    m_reporter.Info(std::string(p.kind == Kind::Link ? "    linking: " : " extracting: ") + name);
    return true;
}

void Extraction::Summarize()
{
    m_callbacks.Results.MembersSeen = static_cast<uint32_t>(m_selected.size());
    m_callbacks.Results.MembersDone = m_done;
    m_callbacks.Results.MembersSkipped = m_skipped;
    m_callbacks.Results.MembersFailed = m_failed;
    std::string line = std::to_string(m_done) + (m_done == 1 ? " file " : " files ");
    if (m_testOnly)
        line += m_failed ? "tested, " + std::to_string(m_failed) + " with errors" : "tested, no errors";
    else
        line += std::string("extracted to ") +
                (m_options.ExtractFolder && *m_options.ExtractFolder ? m_options.ExtractFolder : ".");
    if (m_skipped)
        line += ", " + std::to_string(m_skipped) + " skipped";
    if (m_failed && !m_testOnly)
        line += ", " + std::to_string(m_failed) + " failed";
    m_reporter.Summary(line);
}

}  // namespace

void RunExtraction(const CentralDirectory& cd, const UnzipOptions& options, EngineCallbacks& callbacks,
                   const std::vector<std::string_view>& include,
                   const std::vector<std::string_view>& exclude, Reporter& reporter)
{
    Extraction(cd, options, callbacks, reporter).Run(include, exclude);
}

}  // namespace crvx
