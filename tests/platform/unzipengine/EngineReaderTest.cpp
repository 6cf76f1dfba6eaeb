// What the engine makes of the archive's directory and names, through the C interface:
// archives that are not regular files, member counts that disagree with the directory,
// names with control characters or ill-formed UTF-8, and members of extreme ratio.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

struct NotAFileCase {
    const char* label;
    std::function<fs::path(const fs::path& dir)> make;
    const char* message;  // what the message says
};

// Without a non-blocking open a FIFO would hang the call (and this test) for ever.
TEST(EngineReader, AnythingButARegularFileIsRefusedWithoutBlocking)
{
    const std::vector<NotAFileCase> cases = {
        {"fifo",
         [](const fs::path& dir) {
             EXPECT_EQ(mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
             return dir / "pipe.zip";
         },
         "is a pipe, not a regular file"},
        {"folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder.zip");
             return dir / "folder.zip";
         },
         "is a folder, not a regular file"},
        {"endless device", [](const fs::path&) { return fs::path("/dev/zero"); }, "is a device, not a regular file"},
        {"socket",
         [](const fs::path& dir) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (dir / "s.zip").string();
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
             EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(s);
             return dir / "s.zip";
         },
         "cannot open the archive"},  // the system refuses to open a socket
    };
    ScratchDir dir("notafile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path archive = c.make(dir.Path());
        for (bool list : {true, false}) {
            EngineRun run;
            const int32_t result = list ? run.List(archive) : run.Extract(archive, dir / "out");
            EXPECT_EQ(result, EngineNotFound) << run.AllPrints();
            EXPECT_TRUE(run.Printed(c.message)) << run.AllPrints();
            EXPECT_TRUE(run.entries.empty());
        }
    }
    EXPECT_FALSE(fs::exists(dir / "out/pipe.zip"));
}

std::string Numbered(size_t i)
{
    return "m" + std::to_string(i);
}

// More records than the 16-bit count: every record is listed. A count that is the number's
// low 16 bits is what writers without ZIP64 produce, so that alone is no damage.
TEST(EngineReader, RecordsBeyondTheCountAreAllListed)
{
    struct Case {
        size_t members;
        uint64_t count;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {70000, 70000 & 0xFFFF, EngineOk},  // wrapped
        {65536, 0, EngineOk},               // wrapped to nothing
        {300, 200, EngineDamaged},          // fewer than held, but no wrap
        {300, 301, EngineDamaged},          // more than held
    };
    ScratchDir dir("count");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.members) + " records, count " + std::to_string(c.count));
        Archive zip;
        for (size_t i = 0; i < c.members; ++i)
            zip.Add(File(Numbered(i), "").With(Method::Stored));
        zip.end.entryCount = c.count;
        zip.WriteTo(dir / "t.zip");
        EngineRun run;
        EXPECT_EQ(run.List(dir / "t.zip"), c.result) << run.AllPrints();
        ASSERT_EQ(run.entries.size(), c.members);
        EXPECT_EQ(run.entries.back().path, Numbered(c.members - 1));
        EXPECT_TRUE(run.Printed(std::to_string(c.members) + " members")) << run.AllPrints();
        if (c.result != EngineOk) {
            EXPECT_TRUE(run.Printed("damaged archive")) << run.AllPrints();
        }
    }
}

// A name that could fake a line of its own or drive a terminal: escaped in every message, one
// line per call; the file itself keeps its name.
TEST(EngineReader, ControlCharactersAreEscapedInMessagesOnly)
{
    ScratchDir dir("controls");
    const std::string name = "a\nb\x1b[2J\tc\x7f\xc2\x9b.txt";
    Archive zip;
    zip.Add(File(name, "content"));
    zip.Add(File("bad\x01/../../x", "x"));  // refused, and its refusal names it escaped too
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineWarning) << run.AllPrints();
    EXPECT_EQ(ReadFile(dir / "out" / name), "content");
    EXPECT_TRUE(run.Printed("a\\nb\\x1b[2J\\tc\\x7f\\x9b.txt")) << run.AllPrints();
    EXPECT_TRUE(run.Printed("bad\\x01/../../x")) << run.AllPrints();
    for (const auto& line : run.prints)
        EXPECT_EQ(line.find_first_of("\n\r\x1b\x7f\x01"), std::string::npos) << line;

    EngineRun list;
    EXPECT_EQ(list.List(dir / "t.zip"), EngineOk);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].path, name);  // the listing gives the name itself
}

// Names flagged UTF-8 that are not: each ill-formed part becomes U+FFFD, in the listing,
// in messages and in the name written.
TEST(EngineReader, IllFormedUtf8NamesCrossTheInterfaceRepaired)
{
    struct Case {
        std::string stored, shown;
    };
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    const std::vector<Case> cases = {
        {"lone\xff", "lone" + r},
        {"cut\xe2\x82", "cut" + r},                           // a sequence cut short is one part
        {"over\xc0\xaf", "over" + r + r},                     // overlong "/" must not become a separator
        {"sur\xed\xa0\x80", "sur" + r + r + r},               // a surrogate
        {"big\xf4\x90\x80\x80", "big" + r + r + r + r},       // past U+10FFFF
        {"ok\xc3\xa9\xe2\x82\xac", "ok\xc3\xa9\xe2\x82\xac"},  // well-formed stays as it is
    };
    ScratchDir dir("utf8");
    Archive zip;
    for (const auto& c : cases)
        zip.Add(File(c.stored, c.stored).Utf8(true));
    zip.WriteTo(dir / "t.zip");
    EngineRun list;
    EXPECT_EQ(list.List(dir / "t.zip"), EngineOk);
    ASSERT_EQ(list.entries.size(), cases.size());
    EngineRun run;
    EXPECT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].shown);
        EXPECT_EQ(list.entries[i].path, cases[i].shown);
        EXPECT_EQ(ReadFile(dir / "out" / cases[i].shown), cases[i].stored);
        EXPECT_TRUE(run.Printed(cases[i].shown)) << run.AllPrints();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()),
              static_cast<long>(cases.size()));
}

// Names without the UTF-8 flag are CP437; every byte above 0x7F has its own character.
TEST(EngineReader, Cp437NamesAreDecoded)
{
    ScratchDir dir("cp437");
    Archive zip;
    zip.Add(File("\x80\x9b\xe1\xfe.txt", "x").Utf8(false));
    zip.WriteTo(dir / "t.zip");
    EngineRun list;
    EXPECT_EQ(list.List(dir / "t.zip"), EngineOk);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].path, "\xc3\x87\xc2\xa2\xc3\x9f\xe2\x96\xa0.txt");  // Ç¢ß■
}

// A member of extreme ratio with honest sizes is a member like any other: 2.2 GB of zeros
// (about 2 MB packed) is decoded whole and its CRC checked; nothing is written.
TEST(EngineReader, ExtremeRatioAloneIsNoReasonToRefuse)
{
    ScratchDir dir("ratio");
    const uint64_t size = 2'200'000'000ull;
    Archive zip;
    zip.Add(ZerosBomb("zeros.img", size));
    zip.WriteTo(dir / "t.zip");
    ASSERT_LT(fs::file_size(dir / "t.zip"), size / 500);
    EngineRun run;
    run.options.MessageLevel = 0;
    EXPECT_EQ(run.Test(dir / "t.zip"), EngineOk) << run.AllPrints();
    EXPECT_TRUE(run.Printed("testing: zeros.img  OK")) << run.AllPrints();
}

}  // namespace
