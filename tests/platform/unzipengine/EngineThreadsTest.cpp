// Many calls at once: the engine keeps all state per call, so sixteen threads listing and
// extracting archives with CP437 names (the converter was once shared) all get exactly their
// own results. And one call's own workers: extractions of many small members, where workers
// walk to folders, make them and name files beside the caller's thread, give every file
// exactly once with its content. Built under ThreadSanitizer by `scripts/test --sanitize`.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "platform/unzipengine/crvxzip10.h"
#include "tests/support/ArchiveBuilder.h"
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

// CP437 bytes for thread t, member i, and their UTF-8 form.
std::string StoredName(int t, int i)
{
    return std::string("\x8e\x99\x81_") + std::to_string(t) + "_" + std::to_string(i) + "\xe1\xfe";
}
std::string DecodedName(int t, int i)
{
    return std::string("\xc3\x84\xc3\x96\xc3\xbc_") + std::to_string(t) + "_" + std::to_string(i) +
           "\xc3\x9f\xe2\x96\xa0";
}
std::string Content(int t, int i)
{
    return std::string(1000 + 37 * i, static_cast<char>('a' + (t + i) % 26));
}

int32_t Call(const fs::path& archive, const fs::path& folder, bool list)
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
    return Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &options, &callbacks);
}

TEST(EngineThreads, SixteenCallsAtOnceEachGetTheirOwnResults)
{
    ScratchDir dir("threads");
    for (int t = 0; t < kThreads; ++t) {
        Archive zip;
        for (int i = 0; i < kMembers; ++i)
            zip.Add(File(StoredName(t, i), Content(t, i)).Utf8(false));
        zip.WriteTo(dir / ("t" + std::to_string(t) + ".zip"));
    }
    std::atomic<int> ready{0};
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto& failed = failures[t];
            const fs::path archive = dir / ("t" + std::to_string(t) + ".zip");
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
                if (Call(archive, out, false) != EngineOk)
                    failed.push_back("extraction failed");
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
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].size() << " faults, first "
                                         << (failures[t].empty() ? "" : failures[t].front());
}

// The shapes of the benchmarks' many-folders archive (tiny stored members, each in a folder
// of its own) and small-files archive (deflated files of a few KiB in a few folders), at a
// size that still makes the call's workers start and race over the folders.
struct WorkersCase {
    const char* name;
    int members;
    const char* format;  // of member i's path, from i % folders and i
    int folders;
    testzip::Method method;
    size_t (*size)(int i);
};

std::string WorkersContent(int i, size_t size)
{
    std::string s = std::to_string(i) + ":";
    while (s.size() < size)
        s += "member " + std::to_string(i * 7919 % 1000) + " of the archive\n";
    s.resize(size);
    return s;
}

const WorkersCase kWorkersCases[] = {
    {"many-folders", 2000, "tree/%03d/folder_%06d/file.txt", 50, Method::Stored,
     [](int i) { return std::to_string(i).size() + 2; }},
    {"small-files", 1000, "files/folder%03d/file_%05d.txt", 16, Method::Deflate,
     [](int i) { return size_t{1024} + static_cast<size_t>(i * 389 % 3072); }},
};

std::map<std::string, std::string> ExtractedFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    const size_t prefix = folder.string().size() + 1;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string().substr(prefix)] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(EngineThreads, WorkersRacingOverManySmallMembersGiveEveryFileOnce)
{
    constexpr int kExtractions = 3;
    ScratchDir dir("workers");
    for (const WorkersCase& c : kWorkersCases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> expected;
        Archive zip;
        char name[96];
        for (int i = 0; i < c.members; ++i) {
            std::snprintf(name, sizeof name, c.format, i % c.folders, i);
            const std::string content = WorkersContent(i, c.size(i));
            zip.Add(File(name, content).With(c.method));
            expected[name] = content;
        }
        const fs::path archive = dir / (std::string(c.name) + ".zip");
        zip.WriteTo(archive);
        for (int round = 0; round < kExtractions; ++round) {
            SCOPED_TRACE("extraction " + std::to_string(round));
            const fs::path out = dir / (std::string(c.name) + "-" + std::to_string(round));
            ASSERT_EQ(Call(archive, out, false), EngineOk);
            const std::map<std::string, std::string> got = ExtractedFiles(out);
            EXPECT_EQ(got.size(), expected.size());
            int wrong = 0;
            for (const auto& [path, content] : expected) {
                auto it = got.find(path);
                if ((it == got.end() || it->second != content) && ++wrong <= 3)
                    ADD_FAILURE() << (it == got.end() ? "missing " : "wrong content in ") << path;
            }
            EXPECT_EQ(wrong, 0);
            fs::remove_all(out);
        }
    }
}

}  // namespace
