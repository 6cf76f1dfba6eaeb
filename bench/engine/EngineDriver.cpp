// engine_driver: one engine call from the command line, for the peer comparison in
// bench/compare, timed like the peers' command lines are.
//
//   engine_driver list    <archive>            list every member
//   engine_driver extract <archive> <folder>   extract everything, folders kept
//   engine_driver test    <archive>            check every member, write nothing
//   options: -p <password>   answer password requests with it
//            -v              print the engine's messages and listed paths
//
// Prints "result=<engine result> members=<n> seconds=<wall> maxrss_kib=<peak>" on stderr;
// the exit status is the engine's result.
#include "crvxzip10.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string g_password;
bool g_verbose = false;
uint64_t g_members = 0;

int32_t Print(const char* sText, uint32_t lLength)
{
    if (g_verbose)
        std::printf("%.*s\n", static_cast<int>(lLength), sText);
    return 0;
}

int32_t Replace(const char*)
{
    return OverwriteAll;
}

int32_t Password(char* sBuffer, int32_t lBufferSize, const char*, const char*)
{
    if (g_password.empty() || lBufferSize <= static_cast<int32_t>(g_password.size()))
        return 1;
    std::memcpy(sBuffer, g_password.c_str(), g_password.size() + 1);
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
    if (g_verbose)
        std::printf("%12llu %12llu %s\n", static_cast<unsigned long long>(lSize),
                    static_cast<unsigned long long>(lPacked), sPath);
}

int Usage()
{
    std::fprintf(stderr, "usage: engine_driver list|test <archive> | extract <archive> <folder>"
                         " [-p password] [-v]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    std::string archive = argv[2];
    std::string folder;
    int next = 3;
    if (command == "extract") {
        if (argc < 4)
            return Usage();
        folder = argv[3];
        next = 4;
    } else if (command != "list" && command != "test") {
        return Usage();
    }
    for (int i = next; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-p") && i + 1 < argc)
            g_password = argv[++i];
        else if (!std::strcmp(argv[i], "-v"))
            g_verbose = true;
        else
            return Usage();
    }

    char empty[1] = {0};
    static NameList include{}, exclude{};
    include.Name[0] = empty;
    exclude.Name[0] = empty;
    UnzipOptions options{};
    options.ListContents = command == "list" ? 1 : 0;
    options.TestZip = command == "test" ? 1 : 0;
    options.UseFolderNames = 1;
    options.OverwriteExisting = 1;
    options.CaseSensitiveFileNames = 1;
    options.MessageLevel = g_verbose ? 0 : 1;
    options.ZipFileName = archive.data();
    options.ExtractFolder = folder.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = &Print;
    callbacks.ReplaceCallback = &Replace;
    callbacks.PasswordCallback = &Password;
    callbacks.DirectoryEntryCallback = &Entry;
    callbacks.ServiceCallback = &Service;

    const auto start = std::chrono::steady_clock::now();
    const int32_t result = Wiz_SingleEntryUnzip(0, &include, 0, &exclude, &options, &callbacks);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "result=%d members=%llu seconds=%.4f maxrss_kib=%ld\n", result,
                 static_cast<unsigned long long>(g_members), seconds, usage.ru_maxrss);
    return result;
}
