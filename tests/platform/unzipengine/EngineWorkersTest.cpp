// One call's own workers: extractions of many small members, where workers walk to folders,
// make them and name files beside the caller's thread, give every file exactly once with its
// content, extraction after extraction. Built under ThreadSanitizer by
// `scripts/test --sanitize` (in unzipengine_threads_tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/unzipengine/crvxzip10.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace testzip;
namespace fs = std::filesystem;

int32_t Quiet(const char*, uint32_t) { return 0; }

int32_t Extract(const fs::path& archive, const fs::path& folder)
{
    std::string zipName = archive.string(), folderName = folder.string();
    UnzipOptions options{};
    options.OverwriteExisting = 1;
    options.UseFolderNames = 1;
    options.ZipFileName = zipName.data();
    options.ExtractFolder = folderName.data();
    EngineCallbacks callbacks{};
    callbacks.PrintCallback = Quiet;
    return Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &options, &callbacks);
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
    {"many-folders", 1500, "tree/%03d/folder_%06d/file.txt", 50, Method::Stored,
     [](int i) { return std::to_string(i).size() + 2; }},
    {"small-files", 800, "files/folder%03d/file_%05d.txt", 16, Method::Deflate,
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

TEST(EngineWorkers, RacingOverManySmallMembersTheyGiveEveryFileOnce)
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
            ASSERT_EQ(Extract(archive, out), EngineOk);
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
