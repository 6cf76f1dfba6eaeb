// Many calls at once: the engine keeps all state per call, so sixteen threads listing and
// extracting archives with CP437 names (the converter was once shared) and with Shift-JIS
// names (each call detects and converts with its own), counting their bytes for a watcher
// on another thread, all get exactly their own results. Built under ThreadSanitizer by
// `scripts/test --sanitize`.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/unzipengine/crvxzip10.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/Recode.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace testzip;
namespace fs = std::filesystem;

constexpr int kThreads = 16;
constexpr int kRounds = 6;
constexpr int kMembers = 24;

// Each thread records into its own lists.
thread_local std::vector<std::string> t_names;
thread_local size_t t_prints = 0;

int32_t Print(const char*, uint32_t)
{
    ++t_prints;
    return 0;
}
void Entry(uint64_t, uint64_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char* sPath,
           const char*, uint32_t, int32_t)
{
    t_names.emplace_back(sPath);
}

// Even threads: CP437 names; odd ones: Shift-JIS names. The stored bytes for thread t,
// member i, and their UTF-8 form.
std::string DecodedName(int t, int i)
{
    if (t % 2 == 0)
        return std::string("\xc3\x84\xc3\x96\xc3\xbc_") + std::to_string(t) + "_" + std::to_string(i) +
               "\xc3\x9f\xe2\x96\xa0";
    static const char* const kWords[] = {"資料", "報告書", "写真", "議事録", "説明書", "一覧表", "見積書", "請求書"};
    return std::string(kWords[i % 8]) + "_" + std::to_string(t) + "_" + kWords[(i / 8 + t) % 8] + ".txt";
}
std::string StoredName(int t, int i)
{
    if (t % 2 == 0)
        return std::string("\x8e\x99\x81_") + std::to_string(t) + "_" + std::to_string(i) + "\xe1\xfe";
    return testzip::Recode(DecodedName(t, i), "UTF-8", "CP932");
}
std::string Content(int t, int i)
{
    return std::string(1000 + 37 * i, static_cast<char>('a' + (t + i) % 26));
}

fs::path ArchiveOf(const fs::path& dir, int t)
{
    std::string name = "t";
    name += std::to_string(t);
    name += ".zip";
    return dir / name;
}

int32_t Call(const fs::path& archive, const fs::path& folder, bool list, uint64_t* pBytesDone = nullptr)
{
    std::string zipName = archive.string(), folderName = folder.string();
    UnzipOptions options{};
    options.ListContents = list ? 1 : 0;
    options.OverwriteExisting = 1;
    options.UseFolderNames = 1;
    options.ZipFileName = zipName.data();
    options.ExtractFolder = folderName.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = Print;
    callbacks.DirectoryEntryCallback = Entry;
    if (!pBytesDone)
        return Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &options, &callbacks);
    UnzipExtras extras{};
    extras.StructureSize = sizeof extras;
    extras.pBytesDone = pBytesDone;
    return Wiz_SingleEntryUnzipEx(0, nullptr, 0, nullptr, &options, &callbacks, &extras);
}

TEST(EngineThreads, SixteenCallsAtOnceEachGetTheirOwnResults)
{
    ScratchDir dir("threads");
    for (int t = 0; t < kThreads; ++t) {
        Archive zip;
        for (int i = 0; i < kMembers; ++i)
            zip.Add(File(StoredName(t, i), Content(t, i)).Utf8(false));
        zip.WriteTo(ArchiveOf(dir.Path(), t));
    }
    std::atomic<int> ready{0};
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<uint64_t> bytes(kThreads, 0);
    std::atomic<bool> finished{false};
    // Reads every counter while the calls run, as a window's progress timer would.
    uint64_t seen = 0;
    std::thread watcher([&] {
        while (!finished.load())
            for (uint64_t& b : bytes)
                seen = std::max(seen, __atomic_load_n(&b, __ATOMIC_RELAXED));
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto& failed = failures[t];
            const fs::path archive = ArchiveOf(dir.Path(), t);
            ++ready;
            while (ready < kThreads)
                std::this_thread::yield();  // start together
            for (int round = 0; round < kRounds; ++round) {
                t_names.clear();
                if (Call(archive, dir / "unused", true) != EngineOk)
                    failed.push_back("listing failed");
                if (t_names.size() != kMembers)
                    failed.push_back("listing gave " + std::to_string(t_names.size()) + " names");
                for (int i = 0; i < kMembers && i < static_cast<int>(t_names.size()); ++i)
                    if (t_names[i] != DecodedName(t, i))
                        failed.push_back("listed " + t_names[i]);
                const fs::path out = dir / ("out" + std::to_string(t));
                if (Call(archive, out, false, &bytes[t]) != EngineOk)
                    failed.push_back("extraction failed");
                uint64_t total = 0;
                for (int i = 0; i < kMembers; ++i)
                    total += Content(t, i).size();
                if (const uint64_t counted = __atomic_load_n(&bytes[t], __ATOMIC_RELAXED);
                    counted != total * (round + 1))
                    failed.push_back("counted " + std::to_string(counted) + " bytes");
                for (int i = 0; i < kMembers; ++i) {
                    std::error_code ec;
                    if (fs::file_size(out / DecodedName(t, i), ec) != Content(t, i).size())
                        failed.push_back("missing or wrong " + DecodedName(t, i));
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    finished = true;
    watcher.join();
    EXPECT_GT(seen, 0u);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].size() << " faults, first "
                                         << (failures[t].empty() ? "" : failures[t].front());
}

}  // namespace
