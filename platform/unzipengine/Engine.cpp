// The exported entry points.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "directory/CentralDirectory.h"
#include "extract/Extraction.h"
#include "list/Listing.h"
#include "system/Reporter.h"
#include "crvxzip10.h"

namespace {

constexpr uint8_t kVersion[3] = {1, 0, 0};

// The names of a list: slots 0 .. count-1, stopping early at a null slot.
bool ReadNames(int32_t lCount, const NameList* pList, std::vector<std::string_view>& names)
{
    if (lCount < 0 || lCount >= NAMELIST_SLOTS || (lCount > 0 && !pList))
        return false;
    for (int32_t i = 0; i < lCount && pList->Name[i]; ++i)
        if (*pList->Name[i])
            names.emplace_back(pList->Name[i]);
    return true;
}

int32_t Run(int32_t lIncludeCount, NameList* pInclude, int32_t lExcludeCount, NameList* pExclude,
            UnzipOptions& options, EngineCallbacks& callbacks, const UnzipExtras* pExtras,
            crvx::Reporter& reporter)
{
    callbacks.Results = EngineResults{};
    std::vector<std::string_view> include, exclude;
    if (!ReadNames(lIncludeCount, pInclude, include) || !ReadNames(lExcludeCount, pExclude, exclude)) {
        reporter.Problem("the name lists hold too many names", EngineBadParameter);
        return reporter.Result();
    }
    std::string path = options.ZipFileName ? options.ZipFileName : "";
    if (path.empty()) {
        reporter.Problem("no archive was named", EngineNotFound);
        return reporter.Result();
    }
    crvx::CentralDirectory cd;
    const char* encoding = pExtras && pExtras->NameEncoding ? pExtras->NameEncoding : "";
    if (!cd.ChooseNameEncoding(encoding)) {
        reporter.Problem(crvx::EscapeControls(std::string("unknown name encoding \"") + encoding + "\""),
                         EngineBadParameter);
        return reporter.Result();
    }
    if (!cd.Open(path)) {
        reporter.Problem(crvx::ArchiveMessage(path, cd.Problem()), cd.Damaged() ? EngineDamaged : EngineNotFound);
        return reporter.Result();
    }
    if (options.ListContents) {
        crvx::RunListing(cd, callbacks, pExtras, reporter);
    } else {
        cd.BuildLayout();
        crvx::RunExtraction(cd, options, callbacks, pExtras, include, exclude, reporter);
    }
    return reporter.Result();
}

}  // namespace

extern "C" CRVXZIP10_API int32_t Wiz_SingleEntryUnzip(int32_t lIncludeCount, NameList* pInclude,
                                                      int32_t lExcludeCount, NameList* pExclude,
                                                      UnzipOptions* pOptions,
                                                      EngineCallbacks* pCallbacks)
{
    return Wiz_SingleEntryUnzipEx(lIncludeCount, pInclude, lExcludeCount, pExclude, pOptions, pCallbacks, nullptr);
}

extern "C" CRVXZIP10_API int32_t Wiz_SingleEntryUnzipEx(int32_t lIncludeCount, NameList* pInclude,
                                                        int32_t lExcludeCount, NameList* pExclude,
                                                        UnzipOptions* pOptions, EngineCallbacks* pCallbacks,
                                                        UnzipExtras* pExtras)
{
    if (!pOptions || !pCallbacks)
        return EngineBadParameter;
    crvx::Reporter reporter(pCallbacks->PrintCallback, pOptions->MessageLevel);
    if (pExtras && pExtras->StructureSize != sizeof(UnzipExtras)) {
        pCallbacks->Results = EngineResults{};
        reporter.Problem("the extras record has an unknown size", EngineBadParameter);
        return reporter.Result();
    }
    // Nothing may escape into the caller, which is C.
    try {
        return Run(lIncludeCount, pInclude, lExcludeCount, pExclude, *pOptions, *pCallbacks, pExtras, reporter);
    } catch (const std::bad_alloc&) {
        // A lack of memory says nothing about the archive.
        reporter.Problem("not enough memory to go on", EngineWriteFailed);
    } catch (const std::exception& e) {
        reporter.Problem(std::string("internal error: ") + e.what(), EngineDamaged);
    } catch (...) {
        reporter.Problem("internal error", EngineDamaged);
    }
    return reporter.Result();
}

// The build sets the date (reproducibly in package builds); other builds of this file, such as
// the fuzz harnesses', take the compiler's.
#ifndef CRVX_BUILD_DATE
#define CRVX_BUILD_DATE __DATE__
#endif

extern "C" CRVXZIP10_API int32_t UzpVersion2(EngineVersion* pVersion)
{
    if (!pVersion)
        return EngineBadParameter;
    std::memset(pVersion->FirstText, 0, sizeof pVersion->FirstText);
    std::strncpy(pVersion->FirstText, "crvx-lz", sizeof pVersion->FirstText - 1);
    std::memset(pVersion->SecondText, 0, sizeof pVersion->SecondText);
    std::strncpy(pVersion->SecondText, CRVX_BUILD_DATE, sizeof pVersion->SecondText - 1);
    std::memcpy(pVersion->Group4, kVersion, sizeof kVersion);
    pVersion->Group4[3] = 0;
    return 0;
}
