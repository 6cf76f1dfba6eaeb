// Through the engine's interface: another thread truncates the archive while a large member
// is being written. The call must end with a damaged-archive result and leave no file, and
// the process must live on.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <random>
#include <thread>

#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// True when this process has a file open below folder (an extraction's new file, named or
// not yet).
bool WritingBelow(const std::string& folder)
{
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return false;
    bool found = false;
    char target[PATH_MAX];
    while (dirent* e = readdir(d)) {
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string_view(target, static_cast<size_t>(n)).starts_with(folder + "/")) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

struct RaceCase {
    const char* label;
    testzip::Method method;
};

class ArchiveTruncatedWhileWriting : public ::testing::TestWithParam<RaceCase> {};

TEST_P(ArchiveTruncatedWhileWriting, FailsTheMemberAndLeavesNothing)
{
    testzip::ScratchDir dir("race");
    testzip::Archive zip;
    zip.Add(testzip::File("big.bin", testzip::Noise(48u << 20, 11)).With(GetParam().method, 1));
    zip.WriteTo(dir / "t.zip");
    fs::create_directories(dir / "out");
    const std::string out = fs::canonical(dir / "out").string();

    std::atomic<bool> done{false}, cut{false};
    std::thread cutter([&] {
        while (!done.load()) {
            if (WritingBelow(out)) {
                cut = truncate((dir / "t.zip").c_str(), 1 << 20) == 0;
                return;
            }
        }
    });
    EngineRun run;
    const int32_t result = run.Extract(dir / "t.zip", dir / "out");
    done = true;
    cutter.join();
    ASSERT_TRUE(cut.load()) << "the member was written before the archive could be cut";
    EXPECT_EQ(result, EngineDamaged) << run.AllPrints();
    EXPECT_TRUE(run.Printed("the archive ends inside this member")) << run.AllPrints();
    EXPECT_TRUE(Snapshot(dir / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, ArchiveTruncatedWhileWriting,
                         ::testing::Values(RaceCase{"Stored", testzip::Method::Stored},
                                           RaceCase{"Deflated", testzip::Method::Deflate}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
