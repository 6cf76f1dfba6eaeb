// What happens where a member's name is taken already: options, the caller's answers
// (an "all" or "none" answer holds for the rest of the call), folders in the way.
#pragma once

#include "directory/CentralDirectory.h"
#include "system/Reporter.h"
#include "write/TargetFolder.h"
#include "crvxzip10.h"
#include "extract/Job.h"
#include "extract/Outcomes.h"

namespace crvx {

class OverwritePolicy {
public:
    OverwritePolicy(const UnzipOptions& options, EngineCallbacks& callbacks, Outcomes& outcomes)
        : m_options(options), m_callbacks(callbacks), m_outcomes(outcomes)
    {
    }

    enum class Verdict {
        Write,    // nothing is there: write, never replacing
        Replace,  // something is there and may be replaced
        Settled,  // the member ends here (counted and reported)
    };
    Verdict Decide(const Plan& p, const Member& m, const char* sName, TargetFolder& folder);

private:
    const UnzipOptions& m_options;
    EngineCallbacks& m_callbacks;
    Outcomes& m_outcomes;
    int m_sticky = 0;  // OverwriteAll or OverwriteNone once answered
};

}  // namespace crvx
