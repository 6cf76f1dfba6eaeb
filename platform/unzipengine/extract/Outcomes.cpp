/*
 * Passes each ending through End, which prints the line, then updates the tally, then calls the
 * caller back, so the callback comes after both.
 */
#include "extract/Outcomes.h"

#include <string>

namespace crvx {

void Outcomes::End(const char* sName, MemberOutcome eOutcome, EngineResult eResult, std::string_view sLine,
                   std::string_view sReason, bool bCount)
{
    if (eResult == EngineOk)
        m_reporter.Info(sLine);
    else
        m_reporter.Problem(sLine, eResult);
    if (!bCount && eOutcome != MemberStopped)
        ++m_tally.uncounted;
    // An uncounted ending is switched as MemberStopped, so a finished folder raises uncounted but
    // not done.
    switch (bCount ? eOutcome : MemberStopped) {
    case MemberDone:
        ++m_tally.done;
        break;
    case MemberKept:
    case MemberDeclined:
        ++m_tally.skipped;
        break;
    case MemberFailed:
        ++m_tally.failed;
        break;
    case MemberStopped:
        break;
    }
    if (m_extras && m_extras->MemberOutcomeCallback) {
        // The copy gives the view a terminating null; its pointer holds only during the callback.
        const std::string reason = EscapeControls(sReason);
        m_extras->MemberOutcomeCallback(m_extras->pContext, sName, eOutcome, eResult, reason.c_str());
    }
}

void Outcomes::Stopped(const char* sName)
{
    m_stopped = true;
    End(sName, MemberStopped, EngineStopped, std::string("stopped inside ") + sName, "the call was stopped");
}

}  // namespace crvx
