// engine_driver: one engine call from the command line, so that bench/compare times the
// engine as it times the peers' command lines.
//
//   engine_driver list    <archive>            list every member
//   engine_driver extract <archive> <folder>   extract everything, folders kept, replacing
//   engine_driver test    <archive>            check every member, write nothing
//   options: -p <password>   answer password requests with it
//            -v              print the engine's messages and the listed members
//
// Prints "result=<engine result> members=<n> seconds=<wall> maxrss_kib=<peak>" on stderr
// (peak: getrusage ru_maxrss of this process); the exit status is the engine's result.
#include "bench/engine/EngineRun.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: engine_driver list|test <archive> | extract <archive> <folder>"
                         " [-p password] [-v]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    using enginebench::Mode;
    if (argc < 3)
        return Usage();
    enginebench::Run run;
    const char* command = argv[1];
    run.archive = argv[2];
    int next = 3;
    if (!std::strcmp(command, "extract")) {
        if (argc < 4)
            return Usage();
        run.mode = Mode::Extract;
        run.folder = argv[3];
        next = 4;
    } else if (!std::strcmp(command, "test")) {
        run.mode = Mode::Test;
    } else if (std::strcmp(command, "list")) {
        return Usage();
    }
    for (int i = next; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-p") && i + 1 < argc)
            run.password = argv[++i];
        else if (!std::strcmp(argv[i], "-v"))
            run.verbose = true;
        else
            return Usage();
    }

    const auto start = std::chrono::steady_clock::now();
    const enginebench::RunResult r = enginebench::RunEngine(run);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fflush(stdout);
    std::fprintf(stderr, "result=%d members=%llu seconds=%.4f maxrss_kib=%ld\n", r.result,
                 static_cast<unsigned long long>(r.members), seconds, usage.ru_maxrss);
    return r.result;
}
