// What happens where a member's name is taken already: options, the caller's answers
// (an "all" or "none" answer holds for the rest of the call), folders in the way.
#pragma once

#include "directory/CentralDirectory.h"
#include "system/Reporter.h"
#include "write/TargetFolder.h"
#include "crvxzip10.h"
#include "extract/Job.h"
#include "extract/Summary.h"

namespace crvx {

class OverwritePolicy {
public:
    OverwritePolicy(const UnzipOptions& options, EngineCallbacks& callbacks, Reporter& reporter, Tally& tally)
        : m_options(options), m_callbacks(callbacks), m_reporter(reporter), m_tally(tally)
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
    Reporter& m_reporter;
    Tally& m_tally;
    int m_sticky = 0;  // OverwriteAll or OverwriteNone once answered
};

}  // namespace crvx
