// How each selected member of an extraction or test ended: the one place that counts it,
// prints its last line and tells the caller (MemberOutcomeCallback), so the counts, the
// messages and the outcomes cannot disagree.
#pragma once

#include <string_view>

#include "system/Reporter.h"
#include "crvxzip10.h"
#include "extract/Summary.h"

namespace crvx {

class Outcomes {
public:
    // pExtras may be null (the plain entry point).
    Outcomes(const UnzipExtras* pExtras, Reporter& reporter) : m_extras(pExtras), m_reporter(reporter) {}

    // sLine is printed first: as a problem raising eResult, or, with EngineOk, as
    // information. sReason is the short why the caller gets (written out like messages).
    void Done(const char* sName, std::string_view sLine) { End(sName, MemberDone, EngineOk, sLine, {}); }
    // A folder member is done (made, or nothing to make): reported, but the counts and the
    // closing line are about files.
    void FolderDone(const char* sName, std::string_view sLine)
    {
        End(sName, MemberDone, EngineOk, sLine, {}, false);
    }
    void Kept(const char* sName, EngineResult eResult, std::string_view sLine, std::string_view sReason)
    {
        End(sName, MemberKept, eResult, sLine, sReason);
    }
    void Declined(const char* sName, EngineResult eResult, std::string_view sLine, std::string_view sReason)
    {
        End(sName, MemberDeclined, eResult, sLine, sReason);
    }
    void Failed(const char* sName, EngineResult eResult, std::string_view sLine, std::string_view sReason)
    {
        End(sName, MemberFailed, eResult, sLine, sReason);
    }
    // The caller stopped the call while this member was in progress.
    void Stopped(const char* sName);

    const Tally& Counts() const { return m_tally; }
    bool AnyStopped() const { return m_stopped; }

private:
    void End(const char* sName, MemberOutcome eOutcome, EngineResult eResult, std::string_view sLine,
             std::string_view sReason, bool bCount = true);

    const UnzipExtras* m_extras;
    Reporter& m_reporter;
    Tally m_tally;
    bool m_stopped = false;
};

}  // namespace crvx
