// engine_stop_bench: how long the engine takes to return once the caller sets the stop
// flag while one 1 GiB deflated member is being extracted or tested (target: 200 ms).
//
//   build/bin/engine_stop_bench [FOLDER]
//
// FOLDER (default $CORVEX_BENCH_DATA, else the system's temporary folder) keeps the archive
// between runs: stop-1gib.zip, made on the first run.
#include "platform/unzipengine/crvxzip10.h"
#include "tests/support/ArchiveBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSize = 1ull << 30;

int32_t Quiet(const char*, uint32_t) { return 0; }

// Words of varied length: deflate works on it about as on real text.
std::string Text(uint64_t n)
{
    std::string s;
    s.reserve(n);
    uint32_t seed = 12345;
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const size_t len = 2 + (seed >> 16) % 9;
        for (size_t i = 0; i < len && s.size() < n; ++i)
            s.push_back(static_cast<char>('a' + ((seed >> (i % 16)) + i * 7) % 26));
        if (s.size() < n)
            s.push_back((seed >> 8) % 13 == 0 ? '\n' : ' ');
    }
    return s;
}

fs::path Archive(const fs::path& folder)
{
    const fs::path path = folder / "stop-1gib.zip";
    if (fs::exists(path))
        return path;
    std::printf("making %s ...\n", path.c_str());
    testzip::Archive zip;
    zip.Add(testzip::File("big/one-gib.txt", Text(kSize)).With(testzip::Method::Deflate, 6));
    const fs::path partial = folder / "stop-1gib.zip.partial";
    zip.WriteTo(partial);
    fs::rename(partial, path);
    return path;
}

// One call, stopped once a quarter of the member is decoded; the time from the stop to
// the return in milliseconds (negative when the call ended before the stop).
double StopToReturn(const fs::path& archive, const fs::path& out, bool bTest)
{
    std::string zipName = archive.string(), folder = out.string();
    UnzipOptions options{};
    options.TestZip = bTest ? 1 : 0;
    options.UseFolderNames = 1;
    options.OverwriteExisting = 1;
    options.MessageLevel = 1;
    options.ZipFileName = zipName.data();
    options.ExtractFolder = folder.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = &Quiet;
    int32_t stop = 0;
    uint64_t bytes = 0;
    UnzipExtras extras{};
    extras.StructureSize = sizeof extras;
    extras.pStop = &stop;
    extras.pBytesDone = &bytes;
    NameList none{};
    char empty[1] = {0};
    none.Name[0] = empty;
    int32_t result = -1;
    Clock::time_point returned;
    std::thread call([&] {
        result = Wiz_SingleEntryUnzipEx(0, &none, 0, &none, &options, &callbacks, &extras);
        returned = Clock::now();
    });
    bool ended = false;
    while (__atomic_load_n(&bytes, __ATOMIC_RELAXED) < kSize / 4 && !ended) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ended = __atomic_load_n(&bytes, __ATOMIC_RELAXED) >= kSize;
    }
    const Clock::time_point stopped = Clock::now();
    __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
    call.join();
    if (result != EngineStopped)
        return -1;
    return std::chrono::duration<double, std::milli>(returned - stopped).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("CORVEX_BENCH_DATA");
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : env && *env ? fs::path(env) : fs::temp_directory_path();
    fs::create_directories(folder);
    const fs::path archive = Archive(folder);
    const fs::path out = folder / "stop-bench-out";
    for (const bool test : {false, true}) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            fs::remove_all(out);
            times.push_back(StopToReturn(archive, out, test));
        }
        std::sort(times.begin(), times.end());
        std::printf("%s: stop to return, ms (5 runs, sorted):", test ? "test" : "extract");
        for (double t : times)
            std::printf(" %.1f", t);
        std::printf("; median %.1f, worst %.1f%s\n", times[2], times.back(),
                    times.front() < 0 ? " (a call did not stop)" : "");
        if (!test && fs::exists(out) && !fs::is_empty(out))
            std::printf("extract: something was left in %s\n", out.c_str());
    }
    fs::remove_all(out);
    return 0;
}
