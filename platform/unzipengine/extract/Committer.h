// Gives checked members their names: files as their turn comes, links after every file
// and folder of the call (so none can change where another member goes), each checked
// against the folder as it then is.
#pragma once

#include <string>

#include "directory/CentralDirectory.h"
#include "system/Reporter.h"
#include "write/TargetFolder.h"
#include "extract/DeferredLinks.h"
#include "extract/Job.h"
#include "extract/Outcomes.h"

namespace crvx {

class Committer {
public:
    Committer(const CentralDirectory& cd, TargetFolder& folder, Outcomes& outcomes)
        : m_cd(cd), m_folder(folder), m_outcomes(outcomes)
    {
    }

    enum class Result { Done, Taken, Failed };
    // Names a job's staged file (replacing what is there only with bReplace). Taken: the
    // name exists and bReportTaken was false (nothing counted or reported; the staged
    // file stays for another try).
    Result CommitFile(Job& job, bool bReplace, bool bReportTaken = true);
    // Counts and reports a file a worker gave its name already.
    void Named(const Job& job);
    // Keeps a link for the end of the call (its plan and target; the job may go).
    void DeferLink(Job& job, bool bReplace);
    // Makes the kept links, in archive order. 0, or the errno of reading them back, which
    // left those from there on unmade (and unreported).
    int CommitLinks();

private:
    void CommitLink(const DeferredLinks::Link& link, DeferredLinks::Id id, const LinkPaths& later);

    const CentralDirectory& m_cd;
    TargetFolder& m_folder;
    Outcomes& m_outcomes;
    DeferredLinks m_links;
};

}  // namespace crvx
