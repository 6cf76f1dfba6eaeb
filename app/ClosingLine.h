#pragma once
// The status bar's closing line of an extraction or a test, from how its members ended:
// the counts add up to the members handled, and a stopped call says so.
#include <QString>
#include <cstdint>

class MemberTally;

struct CallSummary {
    bool bTest = false;
    bool bStopped = false;
    int64_t lMembersToDo = 0;   // the members the request was to handle
    QString sFolder;            // the extraction's target, as shown
};

// "3 members tested, 1 with errors", "7 files extracted to C:\out, 2 skipped",
// "Stopped after 270,165 of 1,000,000 members: 270,165 tested, no errors".
QString ClosingLine(const MemberTally& tTally, const CallSummary& tCall);
