// Whole engine calls on the fuzzer's bytes as an archive: list, test, then extract into a
// folder beside a sibling holding a file and with a planted link pointing out. Nothing may
// crash, afterwards the sibling is untouched and no link made inside leads out, and the
// members' outcomes agree with the results record.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/unzipengine/crvxzip10.h"

namespace {

namespace fs = std::filesystem;

// Beyond this much declared output the call only lists: decoding gigabytes of zeros is
// the engine doing its job, not a finding, and it would slow the search to a crawl.
constexpr uint64_t kMaxDeclared = 64ull << 20;

uint64_t g_declared = 0;
size_t g_lines = 0;

int32_t Print(const char* s, uint32_t n)
{
    if (std::memchr(s, '\n', n))
        corvexfuzz::Broken("a message holds a line break");
    ++g_lines;
    return 0;
}
int32_t Replace(const char*) { return OverwriteYes; }
int32_t Password(char* sBuffer, int32_t lSize, const char*, const char*)
{
    std::snprintf(sBuffer, static_cast<size_t>(lSize), "%s", "pw");
    return 0;
}
int32_t Service(const char*, uint64_t) { return 0; }

// The outcomes of the call in progress, by kind.
uint32_t g_outcomes[MemberStopped + 1] = {};
void Outcome(void*, const char* sName, int32_t eOutcome, int32_t eResult, const char* sReason)
{
    if (!sName || !sReason || eOutcome < MemberDone || eOutcome > MemberStopped || eResult < EngineOk ||
        eResult > EngineWriteFailed || (eOutcome == MemberDone) != (eResult == EngineOk && !*sReason) ||
        std::strchr(sReason, '\n'))
        corvexfuzz::Broken("an outcome out of range");
    ++g_outcomes[eOutcome];
}
void Entry(uint64_t u, uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char* p,
           const char* m, uint32_t, int32_t)
{
    if (!p || !m)
        corvexfuzz::Broken("a listing entry without a name or method");
    g_declared += u;
}

struct Jail {
    fs::path root, work, outside;
    Jail()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/crvx-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            corvexfuzz::Broken("no temporary folder");
        root = pattern;
        work = root / "work";
        outside = root / "outside";
        fs::create_directories(outside);
        std::ofstream(outside / "secret") << "keep";
    }
    ~Jail()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Jail& TheJail()
{
    static Jail jail;
    return jail;
}

int32_t Call(const std::string& archive, const fs::path& folder, int32_t list, int32_t test)
{
    std::string zipName = archive, folderName = folder.string();
    UnzipOptions options{};
    options.ListContents = list;
    options.TestZip = test;
    options.UseFolderNames = 1;
    options.PromptToOverwrite = 1;
    options.ZipFileName = zipName.data();
    options.ExtractFolder = folderName.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = Print;
    callbacks.ReplaceCallback = Replace;
    callbacks.PasswordCallback = Password;
    callbacks.ServiceCallback = Service;
    callbacks.DirectoryEntryCallback = Entry;
    UnzipExtras extras{};
    extras.StructureSize = sizeof extras;
    extras.MemberOutcomeCallback = Outcome;
    std::memset(g_outcomes, 0, sizeof g_outcomes);
    const int32_t result = Wiz_SingleEntryUnzipEx(0, nullptr, 0, nullptr, &options, &callbacks, &extras);
    if (result < EngineOk || result > EngineWriteFailed)
        corvexfuzz::Broken("result out of range: " + std::to_string(result));
    // Folders end as done without counting among the files.
    const EngineResults& r = callbacks.Results;
    if (!list && (g_outcomes[MemberFailed] != r.MembersFailed ||
                  g_outcomes[MemberKept] + g_outcomes[MemberDeclined] != r.MembersSkipped ||
                  g_outcomes[MemberDone] < r.MembersDone || g_outcomes[MemberStopped] != 0))
        corvexfuzz::Broken("the outcomes disagree with the results record");
    return result;
}

// Every link below the folder, read as the system would from where it sits, stays inside.
void CheckInside(const Jail& jail)
{
    const fs::path work = fs::canonical(jail.work);
    for (auto it = fs::recursive_directory_iterator(jail.work); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink() || it->path().filename() == "escape")
            continue;
        const fs::path resolved = fs::weakly_canonical(it->path());
        const fs::path relative = resolved.lexically_relative(work);
        if (relative.empty() || *relative.begin() == "..")
            corvexfuzz::Broken("link " + it->path().string() + " leads to " + resolved.string());
    }
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(jail.outside)) {
        ++entries;
        if (entry.path().filename() != "secret" || !entry.is_regular_file() || fs::file_size(entry.path()) != 4)
            corvexfuzz::Broken("something changed beside the folder: " + entry.path().string());
    }
    if (entries != 1)
        corvexfuzz::Broken("something appeared or went beside the folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Jail& jail = TheJail();
    corvexfuzz::MemoryFile file(data, size);
    if (!file.Ok())
        return 0;
    g_declared = 0;
    Call(file.Path(), jail.work, 1, 0);
    if (g_declared > kMaxDeclared)
        return 0;
    Call(file.Path(), jail.work, 0, 1);
    std::error_code ec;
    fs::create_directories(jail.work, ec);
    fs::create_directory_symlink("../outside", jail.work / "escape", ec);
    Call(file.Path(), jail.work, 0, 0);
    CheckInside(jail);
    fs::remove_all(jail.work, ec);
    return 0;
}
