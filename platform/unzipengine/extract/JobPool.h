// The worker threads of one call and their queue. Workers are started only as the queue
// grows enough to repay them, up to a limit from the CPUs at hand: for work done mostly in
// the kernel (many small files) only while they fall behind the caller's thread, for
// computation (key derivation) as long as there is a share of it for one more. The caller's
// thread runs a queued job itself when it needs its result before a worker took it.
//
// The pool alone changes a job's state, under its lock (see Job.h for what each state
// allows).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "extract/Job.h"
#include "system/ThreadBudget.h"

namespace crvx {

class JobPool {
public:
    // Runs a job with the reader of the thread it runs on.
    using Runner = std::function<void(MemberReader& reader, RunningJob job)>;
    using ReaderFactory = std::function<std::unique_ptr<MemberReader>()>;

    // Each worker holds a thread of threads (when given) while it lives: none starts without.
    JobPool(size_t maxWorkers, Runner runner, ReaderFactory readers, ThreadBudget* threads = nullptr);
    ~JobPool() { Stop(); }
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    size_t MaxWorkers() const { return m_maxWorkers; }
    size_t Workers() const { return m_workers.size(); }
    // Workers waiting for a job to be queued (a moment's figure: they may wake at once).
    size_t SleepingWorkers();

    // Idle (or Done) -> Queued, at the next Flush (one lock for a whole batch). lCost: a rough
    // measure of the work, in bytes to write; lCpuCost: computation on top of it that needs no
    // system calls, in the same measure.
    void Submit(Job& job, uint64_t lCost, uint64_t lCpuCost = 0);
    // Queues what was submitted since the last call and wakes a worker for it (a worker that
    // takes a job and leaves more queued wakes the next: the caller's thread wakes one).
    void Flush();
    // Returns when the job is Done (or Idle, never queued): a queued job is taken back
    // and run on this thread with its reader; while a worker runs it, this thread runs the
    // next queued jobs until none is left, then waits.
    void Await(Job& job, MemberReader& reader);
    // Returns when nobody works on the job: a queued one is taken back unrun (Idle), a
    // running one waited for.
    void Withdraw(Job& job);
    // Calls f(job) when the job has not started (Idle without a result, or Queued), under
    // the lock; true then.
    bool IfNotStarted(Job& job, const std::function<void(Job&)>& f);
    // Calls f(job) when the job is Done, under the lock; if f answers true the job is
    // submitted again (queued at the next Flush).
    bool IfDone(Job& job, const std::function<bool(Job&)>& f);
    // Runs a job the caller's thread holds (Idle or Done) on this thread with its reader;
    // the state stays as it is.
    void RunHere(Job& job, MemberReader& reader) { m_runner(reader, RunningJob(job)); }
    // Drops what is queued (back to Idle) and ends the workers.
    void Stop();

private:
    void WorkerLoop();
    // Under the lock: the job joins the queue, or leaves it with its share of the queue's
    // figures (for whoever runs it or takes it back).
    void Enqueue(Job& job);
    Job& Take(Job& job);
    // Under lock, which it lets go while the job runs on this thread with reader; wakeNext
    // wakes a sleeping worker for the rest of the queue first.
    void RunTaken(Job& job, MemberReader& reader, std::unique_lock<std::mutex>& lock, bool wakeNext);
    // Under the lock: whether one more worker is worth it, beside those about to start (it
    // then counts as idle already).
    bool WantsWorker(size_t starting);
    static bool Finished(const Job& job) { return job.State() == JobState::Done; }

    const size_t m_maxWorkers;
    Runner m_runner;
    ReaderFactory m_readers;
    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_jobDone;
    std::deque<Job*> m_queue;
    uint64_t m_queuedCost = 0;
    uint64_t m_queuedCpuCost = 0;  // the part of it that is computation alone
    std::vector<Job*> m_submitted;  // since the last Flush; the caller's thread's
    size_t m_idle = 0;       // workers waiting for work
    size_t m_sleeping = 0;   // of them, those asleep on m_jobReady
    bool m_behind = false;   // the caller's thread found a job it needed not started
    bool m_shutdown = false;
    std::vector<std::thread> m_workers;  // the caller's thread alone starts and joins them
    ThreadBudget* m_threads;
    std::vector<ThreadBudget::Grant> m_grants;  // the workers', the caller's thread's
};

}  // namespace crvx
