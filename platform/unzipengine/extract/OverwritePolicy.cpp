#include "extract/OverwritePolicy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "extract/MemberTime.h"

namespace crvx {

OverwritePolicy::Verdict OverwritePolicy::Decide(const Plan& p, const Member& m, const char* sName,
                                                 TargetFolder& folder)
{
    std::string why;
    int dirFd = folder.Folder(p.DirPath(), false, why);
    struct stat st {};
    bool exists = dirFd >= 0 && fstatat(dirFd, p.FileName(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (dirFd < 0 && why.find("does not exist") == std::string::npos) {
        m_outcomes.Failed(sName, EngineWriteFailed, CannotWriteMessage(sName, why), why);
        return Verdict::Settled;
    }
    if (!exists)
        return Verdict::Write;
    if (S_ISDIR(st.st_mode)) {
        m_outcomes.Failed(sName, EngineWriteFailed, CannotWriteMessage(sName, "a folder of that name exists"),
                          "a folder of that name exists");
        return Verdict::Settled;
    }
    if (m_options.ExtractOnlyNewer && MemberTime(m).tv_sec <= st.st_mtim.tv_sec) {
        m_outcomes.Kept(sName, EngineOk, SkippedMessage(sName, "the existing file is not older"),
                        "the existing file is not older");
        return Verdict::Settled;
    }
    int answer;
    if (m_sticky)
        answer = m_sticky == OverwriteAll ? OverwriteYes : OverwriteNo;
    else if (m_options.PromptToOverwrite) {
        std::string full = folder.FullPath(p.target);
        answer = m_callbacks.ReplaceCallback ? m_callbacks.ReplaceCallback(full.c_str()) : OverwriteNo;
        if (answer == OverwriteAll || answer == OverwriteNone)
            m_sticky = answer;
        answer = answer == OverwriteAll || answer == OverwriteYes ? OverwriteYes : OverwriteNo;
    } else if (m_options.OverwriteExisting)
        answer = OverwriteYes;
    else {
        m_outcomes.Kept(sName, EngineWarning,
                        std::string("kept the existing file ") + folder.FullPath(p.target) + " (overwriting is off)",
                        "the file exists and overwriting is off");
        return Verdict::Settled;
    }
    if (answer != OverwriteYes) {
        m_outcomes.Declined(sName, EngineOk, std::string("kept the existing file ") + folder.FullPath(p.target),
                            "the file exists and overwriting it was declined");
        return Verdict::Settled;
    }
    return Verdict::Replace;
}

}  // namespace crvx
