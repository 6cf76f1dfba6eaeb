#pragma once
// The archive object's outgoing interface. The owner implements it; the object calls it
// synchronously from inside the engine call and reads the by-reference answers back after
// each method returns.
#include <QString>
#include <cstdint>

class cUnzipEvents
{
public:
    virtual ~cUnzipEvents() = default;

    // 1: before each member is processed; set bCancel to stop the whole request.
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
