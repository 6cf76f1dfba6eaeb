#include "bench/engine/EngineRun.h"

#include "platform/unzipengine/crvxzip10.h"

#include <cstdio>
#include <cstring>

namespace enginebench {

namespace {

const Run* g_run = nullptr;
uint64_t g_members = 0;

int32_t Print(const char* sText, uint32_t lLength)
{
    if (g_run->verbose)
        std::printf("%.*s\n", static_cast<int>(lLength), sText);
    return 0;
}

int32_t Replace(const char*)
{
    return OverwriteAll;
}

int32_t Password(char* sBuffer, int32_t lBufferSize, const char*, const char*)
{
    const std::string& pw = g_run->password;
    if (pw.empty() || lBufferSize <= static_cast<int32_t>(pw.size()))
        return 1;
    std::memcpy(sBuffer, pw.c_str(), pw.size() + 1);
    return 0;
}

int32_t Service(const char*, uint64_t)
{
    ++g_members;
    return 0;
}

void Entry(uint64_t lSize, uint64_t lPacked, int32_t, int32_t, int32_t, int32_t, int32_t,
           int32_t, int32_t, const char* sPath, const char*, uint32_t, int32_t)
{
    ++g_members;
    if (g_run->verbose)
        std::printf("%12llu %12llu %s\n", static_cast<unsigned long long>(lSize),
                    static_cast<unsigned long long>(lPacked), sPath);
}

} // namespace

RunResult RunEngine(const Run& run)
{
    std::string archive = run.archive;
    std::string folder = run.folder;
    char empty[1] = {0};
    static NameList include, exclude; // 8 KiB each: not on the stack
    include = NameList{};
    exclude = NameList{};
    include.Name[0] = empty;
    exclude.Name[0] = empty;
    UnzipOptions options{};
    options.ListContents = run.mode == Mode::List ? 1 : 0;
    options.TestZip = run.mode == Mode::Test ? 1 : 0;
    options.UseFolderNames = 1;
    options.OverwriteExisting = 1;
    options.CaseSensitiveFileNames = 1;
    options.MessageLevel = run.verbose ? 0 : 1;
    options.ZipFileName = archive.data();
    options.ExtractFolder = folder.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = &Print;
    callbacks.ReplaceCallback = &Replace;
    callbacks.PasswordCallback = &Password;
    callbacks.DirectoryEntryCallback = &Entry;
    callbacks.ServiceCallback = &Service;

    g_run = &run;
    g_members = 0;
    RunResult r;
    r.result = Wiz_SingleEntryUnzip(0, &include, 0, &exclude, &options, &callbacks);
    r.members = g_members;
    g_run = nullptr;
    return r;
}

} // namespace enginebench
