// engine_names_bench: what detecting the encoding of 100,000 names stored without the UTF-8
// flag adds to listing them (target: at most 10 %). The same archive of Shift-JIS names is
// listed in turns with detection (NameEncoding ""), with CP932 chosen (the same decoding,
// no detection) and with CP437 chosen (the old table, no converter).
//
//   build/bin/engine_names_bench [FOLDER]
//
// FOLDER (default $CORVEX_BENCH_DATA, else the system's temporary folder) keeps the archive
// between runs: names-cp932.zip, made on the first run.
#include "platform/unzipengine/crvxzip10.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/Recode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 100000;
constexpr int kRounds = 9;

int32_t Quiet(const char*, uint32_t) { return 0; }
void Entry(uint64_t, uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
           const char*, uint32_t, int32_t)
{
}

fs::path Archive(const fs::path& folder)
{
    const fs::path path = folder / "names-cp932.zip";
    if (fs::exists(path))
        return path;
    std::printf("making %s ...\n", path.c_str());
    const char* folders[] = {"資料", "写真", "会議", "報告書", "新しいフォルダ", "売上", "見積", "契約書"};
    const char* words[] = {"議事録", "説明書", "一覧表", "最終版", "夏休み", "顧客名簿", "請求書", "予定表",
                           "打ち合わせ", "経費精算"};
    testzip::Archive zip;
    for (int i = 0; i < kMembers; ++i) {
        const std::string name = std::string(folders[i % 8]) + "/" + words[(i / 8) % 10] + "_" +
                                 std::to_string(i) + ".txt";
        zip.Add(testzip::File(testzip::Recode(name, "UTF-8", "CP932"), "x").With(testzip::Method::Stored).Utf8(false));
    }
    const fs::path partial = folder / "names-cp932.zip.partial";
    zip.WriteTo(partial);
    fs::rename(partial, path);
    return path;
}

// One listing; its time in milliseconds and the encoding the engine reports.
double List(const fs::path& archive, const char* sEncoding, std::string& used)
{
    std::string zipName = archive.string();
    UnzipOptions options{};
    options.ListContents = 1;
    options.ZipFileName = zipName.data();
    char none[1] = {0};
    options.ExtractFolder = none;
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = &Quiet;
    callbacks.DirectoryEntryCallback = &Entry;
    UnzipExtras extras{};
    extras.StructureSize = sizeof extras;
    extras.pContext = &used;
    extras.ArchiveDetailsCallback = [](void* pContext, const ArchiveDetails* pDetails) {
        *static_cast<std::string*>(pContext) = pDetails->NameEncoding;
    };
    extras.NameEncoding = sEncoding;
    NameList list{};
    list.Name[0] = none;
    const Clock::time_point start = Clock::now();
    const int32_t result = Wiz_SingleEntryUnzipEx(0, &list, 0, &list, &options, &callbacks, &extras);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return result == EngineOk ? ms : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("CORVEX_BENCH_DATA");
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : env && *env ? fs::path(env) : fs::temp_directory_path();
    fs::create_directories(folder);
    const fs::path archive = Archive(folder);
    std::vector<double> detecting, chosen, cp437;
    std::string usedAuto, usedChosen, usedCp437;
    List(archive, "", usedAuto);  // warm the page cache
    for (int i = 0; i < kRounds; ++i) {
        detecting.push_back(List(archive, "", usedAuto));
        chosen.push_back(List(archive, "CP932", usedChosen));
        cp437.push_back(List(archive, "CP437", usedCp437));
    }
    const double a = Median(detecting), c = Median(chosen), b = Median(cp437);
    std::printf("%d unflagged names, median of %d listings: detecting %.1f ms (read as %s), "
                "CP932 chosen %.1f ms, CP437 chosen %.1f ms\n",
                kMembers, kRounds, a, usedAuto.c_str(), c, b);
    std::printf("detection adds %.1f %% to the listing in the right encoding, reading them as "
                "Shift-JIS instead of CP437 %.1f %% more\n",
                100.0 * (a - c) / c, 100.0 * (c - b) / b);
    return 0;
}
