#pragma once
// How one selected member of an extraction or a test ended, as the engine reports it, and
// who receives those reports from the archive object.
#include "platform/unzipengine/crvxzip10.h"

#include <QString>
#include <cstdint>
#include <string_view>

// Texts in the engine's 8-bit form, valid until the report returns: most members end well,
// and their names need not be converted.
struct MemberOutcomeReport {
    std::string_view sName;    // the member's archive path, "/" separators
    int32_t eOutcome = MemberDone;
    int32_t eResult = EngineOk;
    std::string_view sReason;  // the engine's words; empty for MemberDone

    // The name with "\" separators, as paths reach the archive object's users.
    QString Name() const;
    QString Reason() const;
};

// Receives one report per member started, on the thread that runs the request, in archive
// order (the thread that runs the request may not be the owner's; see cUnzipJob).
class cUnzipOutcomes
{
public:
    virtual ~cUnzipOutcomes() = default;
    virtual void MemberOutcome(const MemberOutcomeReport& tReport) = 0;
};
