// engine_bench: the engine's workloads under Google Benchmark, through the C interface, on
// the archives bench/compare generates (folder $CORVEX_BENCH_DATA, made with
// `engine_bench_data <folder> [--quick]` when missing). The comparison with 7z and bsdtar
// is bench/compare's; this program gives the engine's own figures with their spread.
//
//   CORVEX_BENCH_DATA=~/.cache/corvex-bench/full build/bin/engine_bench
#include "bench/engine/BenchData.h"
#include "bench/engine/EngineRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using enginebench::Mode;

fs::path DataDir()
{
    const char* env = std::getenv("CORVEX_BENCH_DATA");
    return env && *env ? fs::path(env) : fs::path();
}

bool HaveArchive(benchmark::State& state, const fs::path& archive)
{
    if (fs::exists(archive))
        return true;
    state.SkipWithError(("missing " + archive.string() +
                         "; set CORVEX_BENCH_DATA (bench/compare makes the data)")
                            .c_str());
    return false;
}

void BM_List(benchmark::State& state)
{
    const fs::path archive = DataDir() / enginebench::kListArchive;
    if (!HaveArchive(state, archive))
        return;
    enginebench::Run run;
    run.archive = archive.string();
    uint64_t members = 0;
    for (auto _ : state) {
        const enginebench::RunResult r = enginebench::RunEngine(run);
        if (r.result != 0)
            state.SkipWithError("the listing failed");
        members = r.members;
    }
    state.counters["members"] = static_cast<double>(members);
}

void Extract(benchmark::State& state, const std::string& file, const std::string& password)
{
    const fs::path archive = DataDir() / file;
    if (!HaveArchive(state, archive))
        return;
    const fs::path out = DataDir() / ("bench-out-" + file);
    enginebench::Run run;
    run.mode = Mode::Extract;
    run.archive = archive.string();
    run.folder = out.string();
    run.password = password;
    std::error_code ec;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out, ec);
        state.ResumeTiming();
        const enginebench::RunResult r = enginebench::RunEngine(run);
        if (r.result != 0)
            state.SkipWithError("the extraction failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(archive, ec)));
    fs::remove_all(out, ec);
}

void BM_ExtractSmallFiles(benchmark::State& state)
{
    Extract(state, enginebench::kSmallArchive, "");
}
void BM_ExtractSmallFilesZipCrypto(benchmark::State& state)
{
    Extract(state, enginebench::kSmallZipCrypto, enginebench::kPassword);
}
void BM_ExtractSmallFilesAes256(benchmark::State& state)
{
    Extract(state, enginebench::kSmallAes256, enginebench::kPassword);
}
void BM_ExtractBigFile(benchmark::State& state)
{
    Extract(state, enginebench::kBigArchive, "");
}

// One large member each, written by 7-Zip from the big file (bench/compare makes them).
void BM_ExtractBigFileAes256(benchmark::State& state)
{
    Extract(state, "big-file-aes256.zip", enginebench::kPassword);
}
void BM_ExtractBigFileZipCrypto(benchmark::State& state)
{
    Extract(state, "big-file-zipcrypto.zip", enginebench::kPassword);
}

BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractSmallFilesZipCrypto)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ExtractSmallFilesAes256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ExtractBigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractBigFileAes256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractBigFileZipCrypto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
