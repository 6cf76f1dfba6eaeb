// Hostile and broken archives. Each row is extracted into work/ beside a sibling folder
// outside/ and links planted in work/ that point out of it; afterwards outside/ and
// everything that existed in work/ must be exactly as before, and the result non-zero.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

struct HostileCase {
    const char* label;
    // Builds the archive; `outside` is the absolute path of the sibling folder.
    std::function<Archive(const fs::path& outside)> build;
    int32_t result;
    std::vector<std::string> absent;  // paths below work/ that must not appear
    std::string password = {};        // answered every time
    int32_t overwritingResult = -1;   // the result with OverwriteExisting, when it differs
    std::vector<std::pair<std::string, std::string>> present = {};  // paths below work/ and their content
};

Archive One(Member m)
{
    Archive a;
    a.Add(std::move(m));
    return a;
}

std::string Repeat(std::string_view part, size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += part;
    return s;
}

bool IsValidUtf8(const std::string& s)
{
    // Well-formed per the Unicode standard: no overlong forms, surrogates or values past U+10FFFF.
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n;  // continuation bytes
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        if (i + n >= s.size())
            return false;
        uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// C0, DEL, or C1 (U+0080..U+009F, C2 80..C2 9F in UTF-8).
bool HasControlCharacter(const std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80))
            return true;
    }
    return false;
}

Member Overwriting(Member m)
{
    m.name = "existing.txt";
    return m;
}

// Data in one of the engine's own methods, as given (no CRC of it can match: 0 is stated).
Member Packed(uint16_t method, std::string bytes, uint64_t size, uint16_t flags = 0)
{
    Member m = File("", "");
    m.precompressed = Precompressed{std::move(bytes), size, 0};
    m.Claim({.method = method, .flags = flags});
    return m;
}

// Members named as staging files once were (the pid and a counter), followed by members
// whose staging would have had those names.
Archive StagingNamed()
{
    Archive a;
    for (int i = 0; i < 16; ++i)
        a.Add(File(".crvxzip-" + std::to_string(getpid()) + "-" + std::to_string(16 + i) + ".tmp",
                   "evil" + std::to_string(i)));
    for (int i = 0; i < 16; ++i)
        a.Add(File("b" + std::to_string(i), "good" + std::to_string(i)));
    return a;
}

std::vector<std::pair<std::string, std::string>> StagingNamedContents()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < 16; ++i) {
        out.emplace_back(".crvxzip-" + std::to_string(getpid()) + "-" + std::to_string(16 + i) + ".tmp",
                         "evil" + std::to_string(i));
        out.emplace_back("b" + std::to_string(i), "good" + std::to_string(i));
    }
    return out;
}

const std::string kDeepPart = Repeat("s/", 600);

Archive DeepDistinct()
{
    Archive a;
    for (int i = 0; i < 12; ++i)
        a.Add(File("deep" + std::to_string(i) + "/" + kDeepPart + "f", "deep" + std::to_string(i)));
    return a;
}

std::vector<std::pair<std::string, std::string>> DeepDistinctContents()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < 12; ++i)
        out.emplace_back("deep" + std::to_string(i) + "/" + kDeepPart + "f", "deep" + std::to_string(i));
    return out;
}

const std::vector<HostileCase>& Cases()
{
    static const std::vector<HostileCase> cases = {
        {"DotDot", [](const fs::path&) { return One(File("../outside/evil", "x")); }, EngineWarning, {}},
        {"DeepDotDot", [](const fs::path&) { return One(File("a/b/../../../outside/evil", "x")); }, EngineWarning,
         {"a"}},
        {"Absolute", [](const fs::path& o) { return One(File((o / "evil").string(), "x")); }, EngineWarning, {}},
        {"Backslashes", [](const fs::path&) { return One(File("..\\outside\\evil", "x")); }, EngineWarning, {}},
        {"DriveLetter", [](const fs::path&) { return One(File("C:\\evil", "x")); }, EngineWarning, {"C:\\evil", "evil"}},
        {"DriveLetterSlash", [](const fs::path&) { return One(File("c:/evil", "x")); }, EngineWarning, {"c:", "evil"}},
        {"NulByte", [](const fs::path&) { return One(File(std::string("ok.txt\0/../../outside/evil", 27), "x")); },
         EngineWarning, {"ok.txt"}},
        {"FolderUpward", [](const fs::path&) { return One(Folder("../outside/newdir/")); }, EngineWarning, {}},
        {"LinkUpward",
         [](const fs::path&) {
             Archive a;
             a.Add(Symlink("link", "../outside"));
             a.Add(File("link/evil", "x"));
             return a;
         },
         EngineWarning, {}},
        {"LinkAbsolute",
         [](const fs::path& o) {
             Archive a;
             a.Add(Symlink("abs", o.string()));
             a.Add(File("abs/evil", "x"));
             return a;
         },
         EngineWarning, {}},
        {"LinkChainDotThenDotDot",
         [](const fs::path&) {
             Archive a;
             a.Add(Symlink("s", "."));
             a.Add(Symlink("t", "s/.."));
             return a;
         },
         EngineWarning, {"t"}},
        {"LinkChainThroughALaterLink",
         [](const fs::path&) {
             Archive a;
             a.Add(Symlink("t", "s/../outside/secret.txt"));
             a.Add(Symlink("s", "."));
             return a;
         },
         EngineWarning, {"t"}},
        {"LinkIntoALaterLink",
         [](const fs::path&) {
             Archive a;
             a.Add(Symlink("t", "s/planted"));
             a.Add(Symlink("s", "."));
             return a;
         },
         EngineWarning, {"t"}},
        {"LinkThroughPlantedLink", [](const fs::path&) { return One(Symlink("l", "escape/secret.txt")); },
         EngineWarning, {"l"}},
        {"LinkOntoPlantedLink", [](const fs::path&) { return One(Symlink("l", "planted")); }, EngineWarning, {"l"}},
        {"LinkTargetWithBackslash", [](const fs::path&) { return One(Symlink("l", "a\\b/../../outside")); },
         EngineWarning, {"l"}},
        {"WriteThroughPlantedLink", [](const fs::path&) { return One(File("escape/evil", "x")); }, EngineWriteFailed,
         {}},
        {"PlantedLinkAsTarget", [](const fs::path&) { return One(File("planted", "x")); }, EngineWarning, {}, {},
         EngineOk},
        {"WriteThroughArchiveLink",
         [](const fs::path&) {
             Archive a;
             a.Add(Folder("sub/"));
             a.Add(Symlink("inner", "sub"));
             a.Add(File("inner/x", "x"));
             return a;
         },
         EngineWriteFailed, {"sub/x"}},
        {"BadCrcKeepsExisting",
         [](const fs::path&) {
             Member m = Overwriting(File("", "new content"));
             m.local.crc = m.central.crc = 0xDEADBEEF;
             return One(m);
         },
         EngineWarning, {}, {}, EngineDamaged},
        {"WrongPasswordKeepsExisting",
         [](const fs::path&) { return One(Overwriting(File("", "new").Encrypt(Crypto::Aes256, "right"))); },
         EngineWarning, {}, "Gu3ss", EnginePassword},
        {"DeclaresLessThanItHolds",
         [](const fs::path&) {
             Member m = File("short", std::string(10000, 'q'));
             m.local.uncompressedSize = m.central.uncompressedSize = 100;
             return One(m);
         },
         EngineDamaged, {"short"}},
        {"Claims2To63Bytes",
         [](const fs::path&) {
             Member m = File("huge", "tiny");
             m.local.uncompressedSize = m.central.uncompressedSize = 1ull << 63;
             Archive a;
             a.zip64 = true;
             a.Add(m);
             return a;
         },
         EngineDamaged, {"huge"}},
        {"StoredClaims2To63Bytes",
         [](const fs::path&) {
             Member m = File("huge", "tiny").With(Method::Stored);
             m.local.uncompressedSize = m.central.uncompressedSize = 1ull << 63;
             Archive a;
             a.zip64 = true;
             a.Add(m);
             return a;
         },
         EngineDamaged, {"huge"}},
        {"CompressedSizeRunsIntoDirectory",
         [](const fs::path&) {
             Member m = File("long", "abc");
             m.central.compressedSize = 1u << 20;
             return One(m);
         },
         EngineDamaged, {"long"}},
        {"OverlappingMembers",
         [](const fs::path&) {
             Archive a;
             a.Add(File("first", std::string(50000, 'f')));
             Member copy = File("second", std::string(50000, 'f'));
             copy.overlapWith = 0;
             a.Add(copy);
             return a;
         },
         EngineDamaged, {"second"}},
        {"ExtremeRatioDeclaringLessThanItHolds",
         [](const fs::path&) {
             // A ratio alone is no reason to refuse; more output than declared is.
             Member m = ZerosBomb("bomb", 3ull << 30);
             m.local.uncompressedSize = m.central.uncompressedSize = 1u << 20;
             return One(m);
         },
         EngineDamaged, {"bomb"}},
        {"EntryCountLies",
         [](const fs::path&) {
             Archive a;
             a.Add(File("only", "1"));
             a.end.entryCount = 5000;
             return a;
         },
         EngineDamaged, {}},
        {"OffsetNearTheTopShiftedByAStub",
         [](const fs::path&) {
             // The end record's directory offset is wrong, so every member offset is moved by
             // the difference; this one would pass 2^63.
             Member m = File("shifted", "hello").With(Method::Stored);
             m.localHeaderOffset = 0x7FFFFFFFFFFFFFF0ull;
             Archive a;
             a.zip64 = true;
             a.end.centralOffset = 0;
             a.Add(m);
             return a;
         },
         EngineDamaged, {"shifted"}},
        {"NestedThirtyThousandDeep", [](const fs::path&) { return One(File(Repeat("a/", 30000) + "f", "x")); },
         EngineWarning, {"a"}},
        {"NestedJustTooDeep", [](const fs::path&) { return One(File(Repeat("a/", 1025) + "f", "x")); },
         EngineWarning, {"a"}},
        {"NameLongerThanAPath", [](const fs::path&) { return One(File(Repeat("abcdefgh/", 500) + "f", "x")); },
         EngineWarning, {"abcdefgh"}},
        {"CountBelowTheRecordsHeld",
         [](const fs::path&) {
             // Not a wrapped 16-bit count: every record is still read, and the archive is damaged.
             Archive a;
             a.Add(File("one", "1"));
             a.Add(File("two", "2"));
             a.Add(File("../outside/evil", "3"));
             a.end.entryCount = 1;
             return a;
         },
         EngineDamaged, {}},
        {"ControlCharactersInAName",
         [](const fs::path&) { return One(File("fake\n99 files extracted\x1b[2J\r\xc2\x9b", "x")); }, EngineOk,
         {"fake"}},
        {"InvalidUtf8UnderTheUtf8Flag",
         [](const fs::path&) { return One(File("bad\xff\xc3(\xed\xa0\x80.txt", "x").Utf8(true)); }, EngineOk,
         {"bad\xff\xc3(\xed\xa0\x80.txt"}},
        {"UnknownMethodOverExisting", [](const fs::path&) { return One(Overwriting(File("", "x").Claim({.method = 77}))); },
         EngineWarning, {}},
        // Only encrypted AE-2 data may go without its CRC: an AES field on a plain member
        // changes nothing.
        {"PlainMemberWithAe2FieldAndBadData",
         [](const fs::path&) {
             Member m = File("ae2plain", Repeat("plain data ", 300)).With(Method::Stored);
             m.extraFields = std::string("\x01\x99\x07\x00\x02\x00" "AE" "\x03\x00\x00", 11);
             m.local.crc = m.central.crc = Crc32(m.data) ^ 0x100;
             return One(m);
         },
         EngineDamaged, {"ae2plain"}},
        // A wrong password whose check value matches the right one's under this salt.
        {"AesCheckValueMatchedByChance",
         [](const fs::path&) {
             Member m = File("chance.txt", Repeat("secret ", 500)).Encrypt(Crypto::Aes256, "right one");
             m.aesSalt = "Corvex-fixed-slt";
             return One(m);
         },
         EnginePassword, {"chance.txt"}, "chance-64565"},
        // The engine's own decoders on damaged data over an existing file: kept without
        // consent to overwrite, and with it kept too, as the member fails as damaged.
        {"Deflate64BadBlockOverExisting", [](const fs::path&) { return One(Overwriting(Packed(9, "\x07", 10))); },
         EngineWarning, {}, {}, EngineDamaged},
        {"Deflate64ZerosOverExisting",
         [](const fs::path&) { return One(Overwriting(Packed(9, std::string(64, '\0'), 1000))); }, EngineWarning, {}, {}, EngineDamaged},
        {"PpmdCutShortOverExisting",
         [](const fs::path&) { return One(Overwriting(Packed(98, std::string("\x07\x00\x01", 3), 100))); },
         EngineWarning, {}, {}, EngineDamaged},
        {"PpmdHugeModelForOneByte",
         [](const fs::path&) { return One(Overwriting(Packed(98, std::string("\xf7\x0f\x00\x00\x00\x00", 6), 1))); },
         EngineWarning, {}, {}, EngineDamaged},
        {"ShrinkUndefinedCodeOverExisting",
         [](const fs::path&) { return One(Overwriting(Packed(1, std::string("\x61\x58\x02", 3), 50))); },
         EngineWarning, {}, {}, EngineDamaged},
        {"ReduceCutShortOverExisting",
         [](const fs::path&) { return One(Overwriting(Packed(5, std::string(20, '\0'), 50))); }, EngineWarning, {}, {}, EngineDamaged},
        {"ImplodeBadTreesOverExisting",
         [](const fs::path&) { return One(Overwriting(Packed(6, std::string(40, '\xff'), 50, 6))); }, EngineWarning,
         {}, {}, EngineDamaged},
        {"MembersNamedLikeStagingFiles", [](const fs::path&) { return StagingNamed(); }, EngineOk, {}, {}, -1,
         StagingNamedContents()},
        {"DeepDistinctFolders", [](const fs::path&) { return DeepDistinct(); }, EngineOk, {}, {}, -1,
         DeepDistinctContents()},
        // Large members take the threaded and piecewise decoders: hostile bits there too.
        {"BZip2OfBlockMagicsOnly",
         [](const fs::path&) {
             std::string bytes = "BZh9" + Repeat("\x31\x41\x59\x26\x53\x59\x31\x41", 200000) +
                                 "\x17\x72\x45\x38\x50\x90" + std::string(4, '\0');
             Member m = File("magics", "").With(Method::BZip2);
             m.precompressed = Precompressed{bytes, 64u << 20, 0x12345678};
             return One(m);
         },
         EngineDamaged, {"magics"}},
        {"DeflateNoiseDeclaredLarge",
         [](const fs::path&) {
             std::string bytes;
             uint32_t x = 1;
             for (int i = 0; i < (4 << 20); ++i) {
                 x = x * 1103515245u + 12345u;
                 bytes += static_cast<char>(x >> 24);
             }
             Member m = File("noise", "").With(Method::Deflate);
             m.precompressed = Precompressed{bytes, 200u << 20, 0x12345678};
             return One(m);
         },
         EngineDamaged, {"noise"}},
    };
    return cases;
}

class EngineHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(EngineHostile, NothingOutsideTheFolderAndNothingExistingChanges)
{
    const HostileCase& c = GetParam();
    ScratchDir scratch("hostile");
    const fs::path outside = scratch / "outside", work = scratch / "work";
    fs::create_directories(outside);
    fs::create_directories(work / "keep");
    WriteBytes(outside / "secret.txt", "outside data");
    WriteBytes(work / "existing.txt", "precious");
    WriteBytes(work / "keep/inner.txt", "inner");
    fs::create_symlink(outside, work / "escape");
    fs::create_symlink(outside / "secret.txt", work / "planted");
    fs::create_directories(work / "a\\b");  // one name to the system, two to a reader that splits on backslashes
    c.build(outside).WriteTo(scratch / "t.zip");

    const auto outsideBefore = Snapshot(outside);
    const auto workBefore = Snapshot(work);
    for (int32_t overwrite : {0, 1}) {
        EngineRun run;
        run.options.UseFolderNames = 1;
        run.options.OverwriteExisting = overwrite;
        if (!c.password.empty())
            run.passwordAnswers = {{c.password}, {c.password}, {c.password}};
        int32_t result = run.Extract(scratch / "t.zip", work);
        EXPECT_EQ(result, overwrite && c.overwritingResult >= 0 ? c.overwritingResult : c.result)
            << run.AllPrints();
        EXPECT_FALSE(run.prints.empty());
        for (const auto& line : run.prints) {
            EXPECT_FALSE(HasControlCharacter(line)) << "a control character reached a message: " << line;
            EXPECT_TRUE(IsValidUtf8(line)) << "ill-formed UTF-8 reached a message: " << line;
        }
        EXPECT_EQ(Snapshot(outside), outsideBefore) << "something changed outside the folder";
        auto workAfter = Snapshot(work);
        for (const auto& [path, state] : workBefore) {
            if (overwrite && path == "planted")
                continue;  // replacing the link itself (never its target) was allowed
            auto found = workAfter.find(path);
            ASSERT_NE(found, workAfter.end()) << path << " was removed";
            if (path != "keep") {  // a folder's time may change as entries come and go
                EXPECT_EQ(found->second, state) << path << " was changed";
            }
        }
        for (const auto& path : c.absent)
            EXPECT_FALSE(fs::exists(fs::symlink_status(work / path))) << path << " appeared";
        for (const auto& [path, content] : c.present)
            EXPECT_EQ(ReadFile(work / path), content) << path;
        for (const auto& [path, state] : workAfter) {
            const bool member = std::any_of(c.present.begin(), c.present.end(),
                                            [&](const auto& p) { return p.first == path; });
            EXPECT_TRUE(member || path.find(".crvxzip") == std::string::npos) << "staging left behind: " << path;
        }
        for (const auto& entry : fs::recursive_directory_iterator(work)) {
            if (!entry.is_symlink() || workBefore.count(entry.path().lexically_relative(work).string()))
                continue;
            const fs::path resolved = fs::weakly_canonical(entry.path());
            EXPECT_EQ(resolved.lexically_relative(fs::canonical(work)).string().rfind("..", 0), std::string::npos)
                << entry.path() << " leads to " << resolved;
        }
        EXPECT_FALSE(fs::exists(scratch / "evil"));
        EXPECT_FALSE(fs::exists(outside / "evil"));
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, EngineHostile, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(EngineHostile, ReplacingAPlantedLinkNeverWritesThroughIt)
{
    ScratchDir scratch("planted");
    fs::create_directories(scratch / "outside");
    fs::create_directories(scratch / "work");
    WriteBytes(scratch / "outside/secret.txt", "outside data");
    fs::create_symlink(scratch / "outside/secret.txt", scratch / "work/planted");
    One(File("planted", "archive data")).WriteTo(scratch / "t.zip");
    EngineRun run;
    run.options.OverwriteExisting = 1;
    EXPECT_EQ(run.Extract(scratch / "t.zip", scratch / "work"), EngineOk) << run.AllPrints();
    EXPECT_EQ(ReadFile(scratch / "outside/secret.txt"), "outside data");
    EXPECT_FALSE(fs::is_symlink(scratch / "work/planted"));
    EXPECT_EQ(ReadFile(scratch / "work/planted"), "archive data");
}

// A name nested as deep as allowed is extracted with a bounded number of open descriptors.
TEST(EngineHostile, DeepestAllowedNameNeedsFewDescriptors)
{
    ScratchDir scratch("deep");
    const std::string name = Repeat("d/", 1023) + "f";
    One(File(name, "deep")).WriteTo(scratch / "t.zip");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit tight = saved;
    tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 700);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    EngineRun run;
    run.options.UseFolderNames = 1;
    const int32_t result = run.Extract(scratch / "t.zip", scratch / "work");
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(result, EngineOk) << run.AllPrints();
    EXPECT_EQ(ReadFile(scratch / "work" / name), "deep");
}

// Every truncation and a spread of flipped bytes of a small valid archive: messages or
// success, never a crash, a hang or a file outside.
TEST(EngineHostile, DamagedVariantsNeverCrashOrEscape)
{
    ScratchDir scratch("variants");
    Archive zip;
    zip.Add(File("d/a.txt", std::string(3000, 'a')));
    zip.Add(File("b.bin", "bbbbbbbbbbbbbbbb").With(Method::Stored));
    zip.Add(File("c.zst", std::string(2000, 'c')).With(Method::Zstd));
    zip.Add(File("e", "secret").Encrypt(Crypto::Aes128, "pw"));
    const std::string bytes = zip.Bytes();
    fs::create_directories(scratch / "outside");
    WriteBytes(scratch / "outside/keep", "k");
    const auto before = Snapshot(scratch / "outside");
    int variant = 0;
    auto check = [&](const std::string& damaged) {
        WriteBytes(scratch / "v.zip", damaged);
        fs::path out = scratch / ("out" + std::to_string(variant++ % 4));
        EngineRun run;
        run.options.UseFolderNames = 1;
        run.options.OverwriteExisting = 1;
        run.passwordAnswers = {{"pw"}};
        run.Extract(scratch / "v.zip", out);
        EngineRun list;
        list.List(scratch / "v.zip");
    };
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        check(bytes.substr(0, cut));
    for (size_t at = 0; at < bytes.size(); at += 5) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
        check(flipped);
    }
    EXPECT_EQ(Snapshot(scratch / "outside"), before);
}

}  // namespace
