// Whole archives in the methods of the engine's own decoders, through the C interface:
// 7-Zip's Deflate64 and PPMd members and the legacy corpus extract to their content; the same
// members damaged (a changed byte, data cut short) fail as damaged and leave no file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/platform/unzipengine/CodecFixtures.h"
#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace codectest;
using enginetest::EngineRun;
using enginetest::ReadFile;
namespace fs = std::filesystem;

TEST(CodecArchives, SevenZipDeflate64AndPpmdMembersExtract)
{
    if (SevenZip().empty())
        GTEST_SKIP() << "7-Zip (7zz, package 7zip, installed by scripts/setup) not found";
    testzip::ScratchDir dir("codec-archive");
    const std::string text = Text(700 * 1000, 11), repeats = Repetitive(1 << 20, 12);
    fs::create_directories(dir / "in");
    std::ofstream(dir / "in/text.txt", std::ios::binary) << text;
    std::ofstream(dir / "in/repeats.bin", std::ios::binary) << repeats;
    // Two calls: one member of each method in one archive.
    std::ostringstream cmd;
    cmd << "cd '" << (dir / "in").string() << "' && " << SevenZip()
        << " a -tzip -mm=Deflate64 ../t.zip repeats.bin >/dev/null 2>&1 && " << SevenZip()
        << " a -tzip -mm=PPMd:o=10:mem=16m ../t.zip text.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.str().c_str()), 0);

    EngineRun list;
    ASSERT_EQ(list.List(dir / "t.zip"), EngineOk) << list.AllPrints();
    ASSERT_EQ(list.entries.size(), 2u);
    for (const auto& e : list.entries)
        EXPECT_EQ(e.method, e.path == "text.txt" ? "PPMd" : "Deflate64") << e.path;

    EngineRun run;
    ASSERT_EQ(run.Extract(dir / "t.zip", dir / "out"), EngineOk) << run.AllPrints();
    EXPECT_TRUE(ReadFile(dir / "out/text.txt") == text);
    EXPECT_TRUE(ReadFile(dir / "out/repeats.bin") == repeats);
    EngineRun test;
    EXPECT_EQ(test.Test(dir / "t.zip"), EngineOk) << test.AllPrints();
}

TEST(CodecArchives, LegacyCorpusExtracts)
{
    fs::path corpus = CorpusDir();
    if (corpus.empty() || !fs::is_directory(corpus / "legacy"))
        GTEST_SKIP() << "the corpus (CORVEX_CORPUS_DIR with legacy/) is not here; nothing to check";
    const std::string expected = ReadFile(corpus / "legacy/first.txt");
    for (const char* file : {"shrink.zip", "reduce.zip", "implode.zip"}) {
        SCOPED_TRACE(file);
        testzip::ScratchDir dir("legacy");
        EngineRun run;
        ASSERT_EQ(run.Extract(corpus / "legacy" / file, dir / "out"), EngineOk) << run.AllPrints();
        fs::path out = fs::exists(dir / "out/FIRST.TXT") ? dir / "out/FIRST.TXT" : dir / "out/first.txt";
        EXPECT_TRUE(ReadFile(out) == expected);
    }
}

// Each source member rebuilt into an archive of our own, intact and damaged.
TEST(CodecArchives, DamagedMembersFailAndLeaveNoFile)
{
    std::vector<std::pair<std::string, RawMember>> sources;
    if (!SevenZip().empty()) {
        testzip::ScratchDir dir("codec-sources");
        const std::string text = Text(300 * 1000, 21);
        for (const char* method : {"Deflate64", "PPMd"}) {
            ASSERT_TRUE(SevenZipArchive(dir / "s.zip", text, method));
            std::optional<RawMember> raw = FirstMember(dir / "s.zip");
            ASSERT_TRUE(raw);
            sources.push_back({method, *raw});
        }
    }
    fs::path corpus = CorpusDir();
    if (!corpus.empty())
        for (const char* file : {"shrink.zip", "reduce.zip", "implode.zip"})
            if (std::optional<RawMember> raw = FirstMember(corpus / "legacy" / file))
                sources.push_back({file, *raw});
    if (sources.empty())
        GTEST_SKIP() << "neither 7-Zip nor the corpus is here; nothing to build from";

    struct Damage {
        const char* name;
        std::string (*apply)(std::string);
    };
    const Damage kDamages[] = {
        {"intact", [](std::string s) { return s; }},
        {"byte changed", [](std::string s) {
             s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x5A);
             return s;
         }},
        {"cut in half", [](std::string s) { return s.substr(0, s.size() / 2); }},
        // More than a PPMd end mark takes: those bytes follow the content and may be missing
        // without harm to it.
        {"last bytes missing", [](std::string s) { return s.substr(0, s.size() - 8); }},
    };
    for (const auto& [name, raw] : sources)
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE(name + ", " + damage.name);
            testzip::ScratchDir dir("codec-damage");
            testzip::Member m = testzip::File("member.dat", "");
            m.precompressed = testzip::Precompressed{damage.apply(raw.data), raw.size, raw.crc};
            m.Claim({.method = raw.method, .flags = raw.flags});
            testzip::Archive zip;
            zip.Add(m);
            zip.WriteTo(dir / "t.zip");
            EngineRun run;
            int32_t result = run.Extract(dir / "t.zip", dir / "out");
            if (std::string(damage.name) == "intact") {
                EXPECT_EQ(result, EngineOk) << run.AllPrints();
                EXPECT_EQ(Crc32(ReadFile(dir / "out/member.dat")), raw.crc);
            } else {
                EXPECT_EQ(result, EngineDamaged) << run.AllPrints();
                EXPECT_FALSE(fs::exists(dir / "out/member.dat"));
                EXPECT_TRUE(run.Printed("member.dat")) << run.AllPrints();
            }
        }
}

}  // namespace
