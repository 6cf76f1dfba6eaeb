#include "extract/Committer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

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
    m_links.push_back({std::move(job.plan), std::move(job.linkTarget), bReplace});
}

void Committer::CommitLinks()
{
    std::unordered_multiset<std::string> later;
    for (const Link& link : m_links)
        later.insert(link.plan.target);
    for (const Link& link : m_links) {
        const Plan& p = link.plan;
        const char* name = m_cd.NameZ(m_cd.Members()[p.index]);
        later.erase(later.find(p.target));
        std::string why;
        // Its folder was made when the link's turn came; only the descriptor was let go.
        UniqueFd dir;
        if (int fd = m_folder.Folder(p.DirPath(), true, why); fd >= 0)
            dir.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        struct stat st {};
        if (dir.Get() < 0) {
            const std::string reason = why.empty() ? std::strerror(errno) : why;
            m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, reason), reason);
            continue;
        }
        if (fstatat(dir.Get(), p.FileName(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            m_outcomes.Failed(name, EngineWriteFailed, CannotWriteMessage(name, "a folder of that name exists"),
                              "a folder of that name exists");
            continue;
        }
        if (!m_folder.LinkResolvesInside(p.target, link.target, later, why)) {
            m_outcomes.Failed(name, EngineWarning,
                              std::string("skipped the link ") + name + ": its target " + link.target + " " + why,
                              "its target " + link.target + " " + why);
            continue;
        }
        if (int error = PlaceSymlink(dir.Get(), p.FileName(), link.target, link.replace); error != 0) {
            if (error == EEXIST)
                m_outcomes.Kept(name, EngineWarning, std::string("kept the existing file ") + m_folder.FullPath(p.target),
                                "the file exists and overwriting is off");
            else
                m_outcomes.Failed(name, EngineWriteFailed,
                                  std::string(link.replace ? "cannot write " : "cannot create the link ") + name +
                                      ": " + std::strerror(error),
                                  std::strerror(error));
            continue;
        }
        m_folder.MarkUsed(p.DirPath());
        m_folder.NoteLink(p.target, link.target);
        m_outcomes.Done(name, std::string("    linking: ") + name);
    }
    m_links.clear();
}

}  // namespace crvx
