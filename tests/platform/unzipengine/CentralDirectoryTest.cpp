// The directory reader's pure pieces, tested against the engine's static core: name decoding,
// message escaping, the name arena, and memory that follows the members that exist rather
// than the directory size an archive claims.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "directory/CentralDirectory.h"
#include "directory/MemberName.h"
#include "directory/NameArena.h"
#include "system/Reporter.h"
#include "directory/ZipFields.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::string Cp437(std::string_view s)
{
    std::string out(3 * s.size(), '\0');
    out.resize(crvx::CopyCp437AsUtf8(s, out.data()));
    return out;
}

// The C library's converter is the reference for the engine's own table.
TEST(MemberName, Cp437TableAgreesWithIconvForEveryByte)
{
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 1; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[8] = {};
        char* pin = &in;
        char* pout = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(Cp437(std::string(1, in)), std::string(out, sizeof out - outLeft)) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(MemberName, Utf8CheckAndRepair)
{
    struct Case {
        std::string in, out;
    };
    const std::string r = "\xef\xbf\xbd";
    const std::vector<Case> cases = {
        {"", ""},
        {"plain/ascii.txt", "plain/ascii.txt"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\x80", r},
        {"a\xc3", "a" + r},
        {"\xc1\xbf", r + r},                  // overlong two-byte form
        {"\xe0\x80\xaf", r + r + r},          // overlong three-byte form
        {"\xed\xbf\xbf", r + r + r},          // a surrogate
        {"\xf0\x8f\xbf\xbf", r + r + r + r},  // overlong four-byte form
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},  // U+10FFFF, the last one
        {"\xf5\x80", r + r},
        {"\xe2\x82x", r + "x"},               // cut short, then ASCII
        {"\xf0\x9f\x98", r},
    };
    for (const auto& c : cases) {
        std::string out(3 * c.in.size(), '\0');
        out.resize(crvx::CopyValidUtf8(c.in, out.data()));
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(crvx::IsValidUtf8(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(crvx::IsValidUtf8(out)) << c.in;
    }
}

TEST(Reporter, ControlCharactersAreEscaped)
{
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"esc\x1b[31m", "esc\\x1b[31m"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b" "2J", "csi\\x9b2J"},
        {"latin \xc2\xa0\xc3\xa9", "latin \xc2\xa0\xc3\xa9"},  // U+00A0 and é are no controls
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crvx::EscapeControls(c.in), c.out);
}

std::vector<std::string> g_lines;
int32_t Collect(const char* s, uint32_t n)
{
    g_lines.emplace_back(s, n);
    return 0;
}

TEST(Reporter, EachMessageIsOneLineAndLevelsFilter)
{
    struct Case {
        int32_t level;
        size_t lines;
    };
    for (const Case& c : std::vector<Case>{{0, 3}, {1, 2}, {2, 0}}) {
        g_lines.clear();
        crvx::Reporter reporter(Collect, c.level);
        reporter.Info(" extracting: a\nb");
        reporter.Problem(crvx::SkippedMessage("x\ny", "why"), EngineWarning);
        reporter.Summary("1 file extracted");
        EXPECT_EQ(reporter.Result(), EngineWarning);
        ASSERT_EQ(g_lines.size(), c.lines) << c.level;
        for (const auto& line : g_lines)
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        if (c.level == 0) {
            EXPECT_EQ(g_lines[0], " extracting: a\\nb");
            EXPECT_EQ(g_lines[1], "skipped x\\ny: why");
        }
    }
}

TEST(NameArena, NamesStayWhereTheyWereWritten)
{
    crvx::NameArena arena;
    std::vector<std::pair<uint64_t, std::string>> written;
    // Enough long names to fill several blocks, the longest a name can be among them.
    for (size_t i = 0; i < 40; ++i) {
        const size_t length = i % 3 == 0 ? crvx::NameArena::kMaxName : 1000 + i;
        std::string name(length, static_cast<char>('a' + i % 26));
        char* room = arena.Reserve(length);
        std::copy(name.begin(), name.end(), room);
        const char* before = room;
        written.emplace_back(arena.Commit(length), name);
        EXPECT_EQ(arena.At(written.back().first), before);
    }
    for (const auto& [offset, name] : written)
        EXPECT_EQ(std::string(arena.At(offset)), name);
    EXPECT_GT(arena.BytesHeld(), crvx::NameArena::kBlockSize);
}

// Peak resident memory of a child that opens the archive, in KiB above what it had before.
long OpenInChildAndMeasure(const fs::path& archive, bool& damaged, size_t& members)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        struct rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        crvx::CentralDirectory cd;
        cd.Open(archive.string());
        getrusage(RUSAGE_SELF, &after);
        const long report[3] = {after.ru_maxrss - before.ru_maxrss, cd.Damaged() ? 1 : 0,
                                static_cast<long>(cd.Members().size())};
        _exit(write(pipeFds[1], report, sizeof report) == sizeof report ? 0 : 1);
    }
    close(pipeFds[1]);
    long report[3] = {-1, 0, 0};
    const ssize_t got = read(pipeFds[0], report, sizeof report);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof report || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    damaged = report[1] != 0;
    members = static_cast<size_t>(report[2]);
    return report[0];
}

// A directory of 2 GiB that is one real record and then holes: the reader must not take
// memory for what is not there.
TEST(CentralDirectory, MemoryFollowsTheMembersNotTheClaimedSize)
{
    testzip::ScratchDir dir("sparse");
    const uint64_t claimed = 2ull << 30;
    testzip::Archive one;
    one.Add(testzip::File("real", "data").With(testzip::Method::Stored));
    const std::string bytes = one.Bytes();
    // Keep the local header and data, and the first (only) central record.
    const size_t central = bytes.find("PK\x01\x02");
    const size_t end = bytes.find("PK\x05\x06");
    ASSERT_NE(central, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const fs::path path = dir / "sparse.zip";
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, bytes.data(), end, 0), static_cast<ssize_t>(end));
        std::string record;
        crvx::Put32(record, crvx::kEndSignature);
        crvx::Put16(record, 0);
        crvx::Put16(record, 0);
        crvx::Put16(record, 50000);
        crvx::Put16(record, 50000);
        crvx::Put32(record, static_cast<uint32_t>(claimed));
        crvx::Put32(record, static_cast<uint32_t>(central));
        crvx::Put16(record, 0);
        const off_t at = static_cast<off_t>(central + claimed);
        ASSERT_EQ(pwrite(fd, record.data(), record.size(), at), static_cast<ssize_t>(record.size()));
        close(fd);
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_LT(st.st_blocks * 512, 1 << 20) << "the file system made the file dense";

    bool damaged = false;
    size_t members = 0;
    const long grownKiB = OpenInChildAndMeasure(path, damaged, members);
    ASSERT_GE(grownKiB, 0);
    EXPECT_LT(grownKiB, 32 * 1024) << "KiB taken for a directory of holes";
    EXPECT_TRUE(damaged);
    EXPECT_EQ(members, 1u);
}

}  // namespace
