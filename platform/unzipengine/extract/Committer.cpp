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
        if (error == EEXIST)
            m_outcomes.Kept(name, EngineWarning, std::string("kept the existing file ") + m_folder.FullPath(p.target),
                            "the file exists and overwriting is off");
        else
            m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, std::strerror(error)),
                              std::strerror(error));
        return Result::Failed;
    }
    Named(job);
    return Result::Done;
}

void Committer::Named(const Job& job)
{
    m_folder.MarkUsed(job.plan.DirPath());
    const char* name = m_cd.NameZ(m_cd.Members()[job.plan.index]);
    m_outcomes.Done(name, std::string(" extracting: ") + name);
}

void Committer::DeferLink(Job& job, bool bReplace)
{
    std::string why;
    const Plan& p = job.plan;
    m_links.Add(m_folder.Folder("", false, why), p.index, bReplace, p.nameAt, p.target, job.linkTarget);
    job.linkTarget = {};
}

int Committer::CommitLinks()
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
    m_links.Clear();
    return readError;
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
        const std::string reason = why.empty() ? std::strerror(errno) : why;
        m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, reason), reason);
        return;
    }
    if (fstatat(dir.Get(), p.FileName(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, "a folder of that name exists"),
                          "a folder of that name exists");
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
        m_outcomes.Failed(name, EngineWarning,
                          std::string("skipped the link ") + name + ": its target " + link.target + " " + why,
                          "its target " + link.target + " " + why);
        return;
    }
    if (int error = PlaceSymlink(dir.Get(), p.FileName(), link.target, link.replace); error != 0) {
        if (error == EEXIST)
            m_outcomes.Kept(name, EngineWarning, std::string("kept the existing file ") + m_folder.FullPath(p.target),
                            "the file exists and overwriting is off");
        else
            m_outcomes.Failed(name, EngineWriteFailed,
                              std::string(link.replace ? "cannot write " : "cannot create the link ") + name + ": " +
                                  std::strerror(error),
                              std::strerror(error));
        return;
    }
    m_folder.MarkUsed(p.DirPath());
    m_folder.NoteLink(p.target, id);
    m_outcomes.Done(name, std::string("    linking: ") + name);
}

}  // namespace crvx
