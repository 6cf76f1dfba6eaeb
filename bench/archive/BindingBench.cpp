// Listing a 100,000-member archive: through cUnzip (binding, entry list) against the engine's
// own listing through its C interface with callbacks that do nothing, in the same run; and
// the peak memory of each, measured in a fresh process of this program.
#include "archive/cUnzip.h"
#include "platform/unzipengine/crvxzip10.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 100000;
// Set by main before the benchmarks run. A --peak child leaves it empty and gets the path as an
// argument instead.
std::string g_sArchive;
// Stays 0 when BM_PairedRatio did not run, for example when a filter left it out; main then prints
// no line for it.
double g_dMedianRatio = 0;

// Writes kMembers small stored members with libzip, and throws if any step fails. Discarding the
// handle on failure frees it without writing the archive.
void MakeArchive(const std::string& sPath)
{
    int iError = 0;
    zip_t* z = zip_open(sPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &iError);
    if (!z)
        throw std::runtime_error("cannot create the archive");
    // libzip keeps only a pointer to this buffer and reads it in zip_close, so it must outlive the
    // loop; static storage ensures that.
    static const char kData[] = "benchmark member data\n";
    char sName[64];
    // Member 12345 becomes project/module123/source_file_012345.txt.
    for (int i = 0; i < kMembers; ++i) {
        // 1,000 folders of 100 members, as a source tree might look.
        std::snprintf(sName, sizeof sName, "project/module%03d/source_file_%06d.txt", i / 100, i);
        zip_source_t* s = zip_source_buffer(z, kData, sizeof kData - 1, 0);
        const zip_int64_t lIndex = s ? zip_file_add(z, sName, s, ZIP_FL_ENC_UTF_8) : -1;
        if (lIndex < 0) {
            // A successful zip_file_add takes ownership of the source; after a failure it is still
            // ours to free. A null source is accepted here.
            zip_source_free(s);
            zip_discard(z);
            throw std::runtime_error("cannot add a member");
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(lIndex), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("cannot write the archive");
    }
}

int32_t NoPrint(const char*, uint32_t) { return 0; }
int32_t NoReplace(const char*) { return OverwriteNo; }
int32_t NoPassword(char*, int32_t, const char*, const char*) { return 1; }
int32_t NoService(const char*, uint64_t) { return 0; }
void NoEntry(uint64_t, uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
             const char*, uint32_t, int32_t)
{
}

// Lists the archive straight through the engine's C interface, as the baseline without cUnzip. The
// zeroed structures leave every option and callback not set below at 0 or null.
int32_t EngineListing(const std::string& sArchive)
{
    UnzipOptions tOptions;
    std::memset(&tOptions, 0, sizeof tOptions);
    tOptions.ListContents = 1;
    // The options take a writable char pointer, so the name is copied into a local string that
    // lives until the call returns.
    std::string sName = sArchive;
    char sFolder[1] = {'\0'};
    tOptions.ZipFileName = sName.data();
    tOptions.ExtractFolder = sFolder;
    EngineCallbacks tCallbacks;
    std::memset(&tCallbacks, 0, sizeof tCallbacks);
    tCallbacks.PrintCallback = &NoPrint;
    tCallbacks.ReplaceCallback = &NoReplace;
    tCallbacks.PasswordCallback = &NoPassword;
    tCallbacks.DirectoryEntryCallback = &NoEntry;
    tCallbacks.ServiceCallback = &NoService;
    return Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &tOptions, &tCallbacks);
}

// Runs a full listing on the given object and returns its entry count, which callers compare with
// kMembers to see that the work was really done.
int32_t BindingListing(cUnzip& cArchive, const std::string& sArchive)
{
    cArchive.SetZipFile(QString::fromStdString(sArchive));
    cArchive.Directory();
    return cArchive.FileCount();
}

void BM_EngineListing(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineListing(g_sArchive));
    state.counters["members"] = kMembers;
}

void BM_cUnzipDirectory(benchmark::State& state)
{
    // One object serves all iterations, so its construction is not timed. The count check after
    // the loop also requires that a repeated listing replaces the earlier entries rather than
    // adding to them.
    cUnzip cArchive;
    int32_t lCount = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lCount = BindingListing(cArchive, g_sArchive));
    if (lCount != kMembers)
        state.SkipWithError("wrong entry count");
    state.counters["members"] = lCount;
}

// Each pair lists the archive once each way back to back, so that load from other programs
// on a shared machine falls on both alike; the median of the pairs' ratios is reported.
void BM_PairedRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    cUnzip cArchive;
    std::vector<double> vRatios;
    bool bEngineFirst = true;
    for (auto _ : state) {
        // Which way goes first alternates, so neither gains from running second.
        double dEngine = 0, dBinding = 0;
        for (int iStep = 0; iStep < 2; ++iStep) {
            // With bEngineFirst true, step 0 gives true (engine) and step 1 false (binding). With
            // it false, step 0 gives false (binding) and step 1 true (engine).
            const bool bEngine = (iStep == 0) == bEngineFirst;
            const auto t0 = Clock::now();
            if (bEngine)
                benchmark::DoNotOptimize(EngineListing(g_sArchive));
            else
                benchmark::DoNotOptimize(BindingListing(cArchive, g_sArchive));
            (bEngine ? dEngine : dBinding) = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        bEngineFirst = !bEngineFirst;
        vRatios.push_back(dBinding / dEngine);
    }
    // Only the middle element has to be in its sorted place. The 101 iterations give index 50,
    // with 50 ratios on either side, so no averaging of two values is needed.
    std::nth_element(vRatios.begin(), vRatios.begin() + static_cast<ptrdiff_t>(vRatios.size() / 2), vRatios.end());
    g_dMedianRatio = vRatios[vRatios.size() / 2];
    state.counters["median_ratio"] = g_dMedianRatio;
}

// Repeated, and compared by the fastest repetition of each: the machine may be shared.
BENCHMARK(BM_EngineListing)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
BENCHMARK(BM_cUnzipDirectory)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
// The odd, fixed iteration count gives the median a single middle value.
BENCHMARK(BM_PairedRatio)->Unit(benchmark::kMillisecond)->Iterations(101);

// Keeps each benchmark's fastest repetition so the ratio can be printed after both ran.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& vRuns) override
    {
        // With repetitions the library also reports aggregates such as mean and standard
        // deviation; the run type check keeps those out of the minimum.
        for (const Run& r : vRuns)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                // The bare function name is the key, without the suffixes for minimum time and
                // repetitions, so main can look it up by the plain name. Both listings report in
                // milliseconds, so the unit cancels in the ratio.
                const auto [it, bNew] = m_mTimes.emplace(r.run_name.function_name, r.GetAdjustedRealTime());
                if (!bNew)
                    it->second = std::min(it->second, r.GetAdjustedRealTime());
            }
        ConsoleReporter::ReportRuns(vRuns);
    }
    // Returns 0 for a benchmark with no recorded run, which main takes as nothing to compare.
    double Time(const std::string& sName) const
    {
        const auto it = m_mTimes.find(sName);
        return it == m_mTimes.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_mTimes;
};

// Peak resident memory (MiB) of a fresh process listing the archive one way.
double PeakMiB(const std::string& sProgram, const char* sMode)
{
    const std::string sCommand = "'" + sProgram + "' --peak " + sMode + " '" + g_sArchive + "'";
    FILE* f = popen(sCommand.c_str(), "r");
    if (!f)
        return -1;
    double dMiB = -1;
    if (std::fscanf(f, "%lf", &dMiB) != 1)
        dMiB = -1;
    return pclose(f) == 0 ? dMiB : -1;
}

// The child's side of PeakMiB. It must print nothing but the number, since the parent parses the
// start of its output.
int MeasurePeakChild(const char* sMode, const std::string& sArchive)
{
    if (std::strcmp(sMode, "engine") == 0) {
        EngineListing(sArchive);
    } else {
        cUnzip cArchive;
        if (BindingListing(cArchive, sArchive) != kMembers)
            return 1;
    }
    // ru_maxrss is the highest value over the whole life of the process, which is why each way
    // needs its own. Linux gives it in KiB, so 51200 prints as 50.00.
    rusage tUsage{};
    getrusage(RUSAGE_SELF, &tUsage);
    std::printf("%.2f\n", tUsage.ru_maxrss / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Handled before anything else, so that building the archive or setting up the benchmark
    // library does not raise the child's peak.
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return MeasurePeakChild(argv[2], argv[3]);

    // The folder is removed when main returns, so it outlasts both the benchmarks and the children
    // that read the archive.
    QTemporaryDir tDir;
    if (!tDir.isValid())
        return 1;
    g_sArchive = tDir.filePath(QStringLiteral("members100k.zip")).toStdString();
    MakeArchive(g_sArchive);

    benchmark::Initialize(&argc, argv);
    RatioReporter tReporter;
    benchmark::RunSpecifiedBenchmarks(&tReporter);
    benchmark::Shutdown();

    const double dEngine = tReporter.Time("BM_EngineListing");
    const double dBinding = tReporter.Time("BM_cUnzipDirectory");
    // A ratio of 1.250 prints as 25.0 % added.
    if (dEngine > 0 && dBinding > 0)
        std::printf("cUnzip Directory / engine listing, fastest repetitions: %.3f (binding adds %.1f %%)\n",
                    dBinding / dEngine, (dBinding / dEngine - 1) * 100);
    if (g_dMedianRatio > 0)
        std::printf("cUnzip Directory / engine listing, median of back-to-back pairs: %.3f "
                    "(binding adds %.1f %%; goal at most 30 %%)\n",
                    g_dMedianRatio, (g_dMedianRatio - 1) * 100);
    // The link is resolved here because popen runs a shell, in which /proc/self would mean the
    // shell and not this program.
    const std::string sSelf = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("peak memory, engine listing alone: %.2f MiB\n", PeakMiB(sSelf, "engine"));
    std::printf("peak memory, cUnzip Directory:     %.2f MiB (goal under 64 MiB)\n", PeakMiB(sSelf, "binding"));
    return 0;
}
