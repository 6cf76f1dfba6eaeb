#pragma once
// The archive object's outgoing interface. The owner implements it; the object calls it from
// inside the engine call, on the thread that runs the request, and reads the by-reference
// answers back after each method returns. cUnzipJob runs requests on a worker and raises
// these on the owner's thread, the prompts waited for, the others in order a little later.
#include <QString>
#include <cstdint>

class cUnzipEvents
{
public:
    virtual ~cUnzipEvents() = default;

    // 1: before each member is processed; set bCancel to stop the whole request. bCancel
    // arrives true when the stop flag (cUnzip::SetStopFlag) is already set.
    virtual void Cancel(const QString& sMsg, bool& bCancel) = 0;

    // 2: a target file exists; eResponse arrives as OverwriteNo (100) and may become
    // OverwriteYes (102), OverwriteAll (103) or OverwriteNone (104).
    virtual void OverWritePrompt(const QString& sFIle, int32_t& eResponse) = 0;

    // 3: an encrypted member needs a password; an empty password or bCancel declines, and
    // the rest of the same engine call is not asked again.
    virtual void PasswordRequest(QString& sPassword, bool& bCancel) = 0;

    // 4: a line the engine printed; lCount is always 1.
    virtual void Progress(int32_t lCount, const QString& sMsg) = 0;
};
