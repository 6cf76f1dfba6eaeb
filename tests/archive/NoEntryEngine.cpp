// An engine library that lacks Wiz_SingleEntryUnzipEx: loading succeeds, the lookup fails.
#define CRVXZIP10_BUILDING
#include "platform/unzipengine/crvxzip10.h"

#include <cstring>

extern "C" CRVXZIP10_API int32_t UzpVersion2(EngineVersion* pVersion)
{
    std::memcpy(pVersion->FirstText, "noentry", 8);
    return 0;
}
