#include "extract/Committer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "write/StagedFile.h"

namespace crvx {

Committer::Result Committer::CommitFile(Job& job, bool bReplace, bool bReportTaken)
{
    const Plan& p = job.plan;
    const char* name = m_cd.NameZ(m_cd.Members()[p.index]);
    // Without consent nothing is replaced, even a file that appeared since the check.
    if (int error = job.staged.Commit(p.FileName(), bReplace); error != 0) {
        if (error == EEXIST && !bReportTaken)
            return Result::Taken;
        job.staged.Discard();
        if (error == EEXIST) {
            ++m_tally.skipped;
            m_reporter.Problem(std::string("kept the existing file ") + m_folder.FullPath(p.target), EngineWarning);
        } else {
            ++m_tally.failed;
            m_reporter.Problem(CannotWriteMessage(name, std::strerror(error)), EngineWriteFailed);
        }
        return Result::Failed;
    }
    Named(job);
    return Result::Done;
}

void Committer::Named(const Job& job)
{
    ++m_tally.done;
    m_folder.MarkUsed(job.plan.DirPath());
    m_reporter.Info(std::string(" extracting: ") + m_cd.NameZ(m_cd.Members()[job.plan.index]));
}

void Committer::DeferLink(Job& job, bool bReplace)
{
    std::string why;
    const Plan& p = job.plan;
    m_links.Add(m_folder.Folder("", false, why), p.index, bReplace, p.nameAt, p.target, job.linkTarget);
    job.linkTarget = {};
}

void Committer::CommitLinks()
{
    DeferredLinks::Link link;
    LinkPaths later;
    // Only the links read back here are made: every one of them is then known to those before it.
    DeferredLinks::Id end = m_links.First();
    int readError = 0;
    for (; m_links.More(end); end = m_links.Next(end, link)) {
        if (!m_links.Get(end, link)) {
            readError = errno != 0 ? errno : EIO;
            break;
        }
        later.Add(link.path);
    }
    for (DeferredLinks::Id id = m_links.First(); id < end; id = m_links.Next(id, link)) {
        if (!m_links.Get(id, link)) {
            readError = errno != 0 ? errno : EIO;
            break;
        }
        later.Remove(link.path);
        CommitLink(link, id, later);
    }
    if (readError != 0) {
        // The file of the kept links could not be read back: the links from there on are not made.
        m_reporter.Problem(std::string("cannot make the links still to come: ") + std::strerror(readError),
                           EngineWriteFailed);
    }
    m_links.Clear();
}

void Committer::CommitLink(const DeferredLinks::Link& link, DeferredLinks::Id id, const LinkPaths& later)
{
    Plan p;
    p.index = link.index;
    p.kind = Kind::Link;
    p.target = link.path;
    p.nameAt = link.nameAt;
    const char* name = m_cd.NameZ(m_cd.Members()[p.index]);
    std::string why;
    // Its folder was made when the link's turn came; only the descriptor was let go.
    UniqueFd dir;
    if (int fd = m_folder.Folder(p.DirPath(), true, why); fd >= 0)
        dir.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    struct stat st {};
    if (dir.Get() < 0) {
        ++m_tally.failed;
        m_reporter.Problem(CannotWriteMessage(name, why.empty() ? std::strerror(errno) : why), EngineWriteFailed);
        return;
    }
    if (fstatat(dir.Get(), p.FileName(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        ++m_tally.failed;
        m_reporter.Problem(CannotWriteMessage(name, "a folder of that name exists"), EngineWriteFailed);
        return;
    }
    const auto madeTarget = [this](uint64_t made, std::string_view path, std::string& target) {
        DeferredLinks::Link ours;
        if (!m_links.Get(made, ours) || ours.path != path)
            return false;
        target = std::move(ours.target);
        return true;
    };
    if (!m_folder.LinkResolvesInside(p.target, link.target, later, madeTarget, why)) {
        ++m_tally.skipped;
        m_reporter.Problem(std::string("skipped the link ") + name + ": its target " + link.target + " " + why,
                           EngineWarning);
        return;
    }
    if (int error = PlaceSymlink(dir.Get(), p.FileName(), link.target, link.replace); error != 0) {
        if (error == EEXIST) {
            ++m_tally.skipped;
            m_reporter.Problem(std::string("kept the existing file ") + m_folder.FullPath(p.target), EngineWarning);
        } else {
            ++m_tally.failed;
            m_reporter.Problem(std::string(link.replace ? "cannot write " : "cannot create the link ") + name +
                                   ": " + std::strerror(error),
                               EngineWriteFailed);
        }
        return;
    }
    ++m_tally.done;
    m_folder.MarkUsed(p.DirPath());
    m_folder.NoteLink(p.target, id);
    m_reporter.Info(std::string("    linking: ") + name);
}

}  // namespace crvx
