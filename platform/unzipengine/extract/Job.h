// What one selected member becomes in a call, and the state of the work on it.
//
// Which thread touches what:
//  - The caller's thread does everything that has an order or talks to the caller: plans,
//    the target folder (making folders, the existence checks), callbacks, messages,
//    passwords, overwrite answers, commits (but see below), links, the tally.
//  - Worker threads only run jobs: walk to the member's folder (making it) from where the
//    caller's thread found the way open, decode the member, check it and write it to its
//    staged file there; in a folder its own walk made, a job marked so by the caller's thread
//    also names the file (never over anything), and the caller's thread only reports it.
//    They read the central directory and the options, and of the target folder only its
//    fixed path (TargetFolder::WalkFrom); the caller's thread takes in what they found
//    (TargetFolder::Adopt); where descriptors are plenty, what the cache let go of is closed
//    by the worker of the next job that carries it off.
//  - A job belongs to the thread its state names, and only JobPool changes the state, under
//    its lock (which also publishes the job's results to the next owner):
//      Idle     the caller's thread: not handed out, or taken back; may change anything
//      Queued   the pool's; nobody reads or writes it but under the pool's lock
//      Running  the thread that runs it, alone (a worker, or the caller's thread)
//      Done     the caller's thread again
//    Done is also published through the state itself, so the caller's thread may see it
//    without the lock (Job::State).
//    A job's plan is fixed once made: any thread may read it in any state.
//  - The types hold it where they can: the pool's figures and the state are the pool's
//    alone, and the runner gets a RunningJob, through which the order cannot be changed.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "read/MemberReader.h"
#include "write/TargetFolder.h"
#include "extract/PendingPaths.h"
#include "extract/Plan.h"
#include "write/StagedFile.h"

namespace crvx {

enum class JobState : uint8_t { Idle, Queued, Running, Done };

// What the caller's thread fixes before it submits a job (again); whoever runs it only
// reads it.
struct JobOrder {
    Plan plan;
    PendingPaths::Keys claims;        // the plan's paths as the claims of the window count them
    std::shared_ptr<const std::vector<std::string>> passwords;
    uint64_t passwordsVersion = 0;
    // A folder not open yet is walked to (and made) by the worker, from where the caller's
    // thread found the way open; the folders it made are handed back to the target folder.
    TargetFolder::WalkStart walk;
    bool walkOnWorker = false;
    // The worker may give the file its name itself, never replacing anything, once its walk
    // made the file's folder: nothing else can be in there, and no earlier member in flight
    // claims the name (see PendingPaths).
    bool nameOnWorker = false;
};

// Where the work went: filled in by whoever runs the job (the caller's thread opens the
// folder itself for a job it runs).
struct JobWork {
    std::shared_ptr<const UniqueFd> dir;  // the target's folder, shared with the folder cache
    int DirFd() const { return dir ? dir->Get() : -1; }
    std::string dirProblem;           // why that folder could not be made
    TargetFolder::MadeEnds madeFolders;
    TargetFolder::Passed passedFolders;
    // Folders the target folder's cache let go of meanwhile: given by the caller's thread,
    // closed by whoever runs the job.
    std::vector<std::shared_ptr<const UniqueFd>> letGo;
    // Whether the walk made the member's own folder (it is the last folder made).
    bool WalkMadeItsFolder(const Plan& plan) const
    {
        return !madeFolders.empty() && madeFolders.back() == plan.DirPath().size();
    }
};

// What comes back.
struct JobResult {
    ReadOutcome outcome;
    StagedFile staged;                // the checked file, until committed (after dir: closed first)
    bool named = false;               // the worker gave it its name (nameOnWorker)
    dev_t namedDevice = 0;            // and which file that is, to take it back if the call
    ino_t namedInode = 0;             // stops before the member's turn
    std::string linkTarget;
    int writeError = 0;               // errno of a failed write
    uint64_t freeBytes = 0;           // free space seen when it did not fit
    bool freeKnown = false;
};

// The work on one file or link member that may run on a worker: decode, check, write to a
// staged file in the target's folder. It never touches the member's final name. The caller's
// thread reaches all of it while the job is its own; the thread that runs it, only through
// RunningJob.
struct Job : JobOrder, JobWork, JobResult {
    bool ran = false;     // outcome holds a result
    bool queued = false;  // it went through the pool at least once
    bool WalkMadeItsFolder() const { return JobWork::WalkMadeItsFolder(plan); }
    // Done is published through the state, so it may be read without the pool's lock.
    JobState State() const { return state.load(std::memory_order_acquire); }

private:
    friend class JobPool;
    std::atomic<JobState> state{JobState::Idle};
    uint64_t cost = 0;     // the pool's estimate of its work while queued
    uint64_t cpuCost = 0;  // the part of cost that is computation alone
};

// A job as the thread that runs it sees it: the order read only, the work and the results
// its own until it is Done. Only the pool makes one.
class RunningJob {
public:
    const JobOrder& order;
    JobWork& work;
    JobResult& result;
    bool WalkMadeItsFolder() const { return work.WalkMadeItsFolder(order.plan); }

private:
    friend class JobPool;
    explicit RunningJob(Job& job) : order(job), work(job), result(job) {}
};

}  // namespace crvx
