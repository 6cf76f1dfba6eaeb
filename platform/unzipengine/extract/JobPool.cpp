#include "extract/JobPool.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "system/AllocationFaults.h"

namespace crvx {

namespace {

// A worker is started when the queue holds at least this much per worker already running
// (in bytes to write; every member counts as a few KiB for its system calls): threads and
// their buffers cost more than a few tiny members repay.
constexpr uint64_t kCostPerWorker = 256 * 1024;
constexpr uint64_t kCostPerMember = 8 * 1024;

}  // namespace

JobPool::JobPool(size_t maxWorkers, Runner runner, ReaderFactory readers, ThreadBudget* threads)
    : m_maxWorkers(maxWorkers), m_runner(std::move(runner)), m_readers(std::move(readers)), m_threads(threads)
{
}

size_t JobPool::SleepingWorkers()
{
    std::lock_guard lock(m_mutex);
    return m_sleeping;
}

void JobPool::Submit(Job& job, uint64_t lCost, uint64_t lCpuCost)
{
    // Not queued yet: the job is still the caller's thread's alone.
    job.cost = kCostPerMember + lCost + lCpuCost;
    job.cpuCost = lCpuCost;
    m_submitted.push_back(&job);
}

void JobPool::Enqueue(Job& job)
{
    job.state = JobState::Queued;
    job.queued = true;
    job.ran = false;
    m_queue.push_back(&job);
    m_queuedCost += job.cost;
    m_queuedCpuCost += job.cpuCost;
}

Job& JobPool::Take(Job& job)
{
    if (m_queue.front() == &job)
        m_queue.pop_front();
    else
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &job));
    m_queuedCost -= std::min(m_queuedCost, job.cost);
    m_queuedCpuCost -= std::min(m_queuedCpuCost, job.cpuCost);
    return job;
}

// The one way a job is run, on whichever thread: Running, the work without the lock, then
// Done, which publishes its results to whoever waits for it.
void JobPool::RunTaken(Job& job, MemberReader& reader, std::unique_lock<std::mutex>& lock, bool wakeNext)
{
    job.state = JobState::Running;
    lock.unlock();
    if (wakeNext)
        m_jobReady.notify_one();
    m_runner(reader, RunningJob(job));
    lock.lock();
    job.ran = true;  // before the state that publishes it
    job.state = JobState::Done;
    m_jobDone.notify_all();
}

bool JobPool::WantsWorker(size_t starting)
{
    const size_t workers = m_workers.size() + starting;
    if (workers >= m_maxWorkers)
        return false;
    // Idle workers take the queue first; one more only for a full share of work each.
    const uint64_t share = kCostPerWorker * (m_idle + 1);
    if (m_queuedCost < share)
        return false;
    // Work in the kernel gains from more threads only while the workers fall behind the
    // caller's thread: beyond that they contend there (path lookups, one folder's lock).
    // Computation has no such limit: a share of it is a CPU's worth.
    if (workers > 0 && !m_behind && m_queuedCpuCost < share)
        return false;
    m_behind = false;
    ++m_idle;  // counted before it runs
    return true;
}

void JobPool::Flush()
{
    if (m_submitted.empty())
        return;
    bool wake = false;
    size_t starting = 0;
    {
        std::lock_guard lock(m_mutex);
        // Workers are weighed job by job, as the queue grows.
        for (Job* job : m_submitted) {
            Enqueue(*job);
            if (WantsWorker(starting))
                ++starting;
        }
        wake = m_sleeping > 0;
    }
    m_submitted.clear();
    try {
        for (; starting > 0; --starting) {
            ThreadBudget::Grant grant = m_threads ? m_threads->Take(1) : ThreadBudget::Unbudgeted(1);
            if (grant.Count() == 0) {
                // The call's threads are all at work (a decoder of a large member holds them):
                // the workers that run and this thread take the queue.
                std::lock_guard lock(m_mutex);
                m_idle -= std::min(m_idle, starting);
                break;
            }
            faults::BeforeThreadStart();
            m_workers.emplace_back([this] { WorkerLoop(); });
            m_grants.push_back(std::move(grant));
        }
    } catch (const std::system_error&) {
        // The system gives no more threads: the queued jobs are done by the workers there are
        // and by the caller's thread, which takes what nobody took.
        std::lock_guard lock(m_mutex);
        m_idle -= std::min(m_idle, starting);
    }
    if (wake)
        m_jobReady.notify_one();
}

void JobPool::WorkerLoop()
{
    std::unique_ptr<MemberReader> reader;
    try {
        reader = m_readers();
    } catch (const std::bad_alloc&) {
    }
    std::unique_lock lock(m_mutex);
    if (!reader) {
        --m_idle;  // no memory for its buffers: it leaves the work to the others
        return;
    }
    for (;;) {
        if (!m_shutdown && m_queue.empty()) {
            ++m_sleeping;
            m_jobReady.wait(lock, [&] { return m_shutdown || !m_queue.empty(); });
            --m_sleeping;
        }
        if (m_shutdown)
            break;
        Job& job = Take(*m_queue.front());
        --m_idle;
        // A worker that leaves more queued wakes the next.
        const bool wakeNext = !m_queue.empty() && m_sleeping > 0;
        RunTaken(job, *reader, lock, wakeNext);
        ++m_idle;
    }
    --m_idle;
}

void JobPool::Await(Job& job, MemberReader& reader)
{
    if (Finished(job))
        return;
    std::unique_lock lock(m_mutex);
    if (job.state == JobState::Queued) {
        // Nobody took it yet: this thread would only wait, so it does the work.
        m_behind = true;
        RunTaken(Take(job), reader, lock, false);
        return;
    }
    // While a worker is on it, this thread takes on the next queued jobs rather than idle.
    while (job.state == JobState::Running && !m_queue.empty()) {
        m_behind = true;  // queued work nobody took: the workers are behind too
        RunTaken(Take(*m_queue.front()), reader, lock, false);
    }
    m_jobDone.wait(lock, [&] { return job.state != JobState::Running; });
}

void JobPool::Withdraw(Job& job)
{
    if (Finished(job))
        return;
    std::unique_lock lock(m_mutex);
    if (job.state == JobState::Queued) {
        Take(job).state = JobState::Idle;
        return;
    }
    m_jobDone.wait(lock, [&] { return job.state != JobState::Running; });
}

bool JobPool::IfNotStarted(Job& job, const std::function<void(Job&)>& f)
{
    std::lock_guard lock(m_mutex);
    if (job.state == JobState::Queued || (job.state == JobState::Idle && !job.ran)) {
        f(job);
        return true;
    }
    return false;
}

bool JobPool::IfDone(Job& job, const std::function<bool(Job&)>& f)
{
    {
        std::lock_guard lock(m_mutex);
        if (job.state != JobState::Done || !f(job))
            return false;
    }
    m_submitted.push_back(&job);  // the same work again, a key derivation and all
    return true;
}

void JobPool::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        m_submitted.clear();
        for (Job* job : m_queue)
            job->state = JobState::Idle;
        m_queue.clear();
        m_queuedCost = 0;
        m_queuedCpuCost = 0;
    }
    m_jobReady.notify_all();
    for (auto& t : m_workers)
        t.join();
    m_workers.clear();
    m_grants.clear();
}

}  // namespace crvx
