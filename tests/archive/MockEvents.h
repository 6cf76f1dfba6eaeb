#pragma once
// The archive object's events as a mock, to script answers and check what was raised.
#include "archive/cUnzipEvents.h"

#include <gmock/gmock.h>

class MockEvents : public cUnzipEvents
{
public:
    MOCK_METHOD(void, Cancel, (const QString& sMsg, bool& bCancel), (override));
    MOCK_METHOD(void, OverWritePrompt, (const QString& sFIle, int32_t& eResponse), (override));
    MOCK_METHOD(void, PasswordRequest, (QString& sPassword, bool& bCancel), (override));
    MOCK_METHOD(void, Progress, (int32_t lCount, const QString& sMsg), (override));
};
