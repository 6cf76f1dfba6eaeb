// Listing through the C interface: one report per member with the values the header
// documents, then a summary line.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/unzipengine/EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;

TEST(EngineListing, ReportsEveryMemberInArchiveOrderWithItsValues)
{
    ScratchDir dir("listing");
    Archive zip;
    zip.Add(Folder("docs/").At({2001, 2, 3, 4, 5, 6}));
    zip.Add(File("docs/a.txt", std::string(1000, 'a')).At({1999, 3, 14, 13, 5, 0}));
    zip.Add(File("b.bin", "0123456789").With(Method::Stored));
    zip.Add(File("empty", ""));
    zip.Add(Symlink("link", "docs/a.txt"));
    zip.Add(File("z.dat", std::string(500, 'z')).With(Method::Zstd));
    zip.WriteTo(dir / "t.zip");

    EngineRun run;
    ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
    ASSERT_EQ(run.entries.size(), 5u + 1u);
    std::vector<std::string> paths;
    for (const auto& e : run.entries)
        paths.push_back(e.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"docs/", "docs/a.txt", "b.bin", "empty", "link", "z.dat"}));

    const Entry& folder = run.entries[0];
    EXPECT_EQ(folder.flag, 'd');
    EXPECT_EQ(folder.ratio, 0);

    const Entry& a = run.entries[1];
    EXPECT_EQ(a.uncompressed, 1000u);
    EXPECT_LT(a.compressed, 100u);
    EXPECT_EQ(a.ratio, static_cast<int32_t>((100 * (1000 - a.compressed) + 500) / 1000));
    EXPECT_EQ(a.month, 3);
    EXPECT_EQ(a.day, 14);
    EXPECT_EQ(a.year, 1999);
    EXPECT_EQ(a.hour, 13);
    EXPECT_EQ(a.minute, 5);
    EXPECT_EQ(a.method, "Deflated");
    EXPECT_EQ(a.crc, Crc32(std::string(1000, 'a')));
    EXPECT_EQ(a.encrypted, ' ');
    EXPECT_EQ(a.flag, ' ');

    EXPECT_EQ(run.entries[2].method, "Stored");
    EXPECT_EQ(run.entries[2].ratio, 0);
    EXPECT_EQ(run.entries[3].ratio, 0) << "an empty member saves 0%";
    EXPECT_EQ(run.entries[4].flag, 'l');
    EXPECT_EQ(run.entries[5].method, "Zstandard");

    ASSERT_FALSE(run.prints.empty());
    EXPECT_NE(run.prints.back().find("6 members"), std::string::npos) << run.prints.back();
    EXPECT_EQ(run.results.MembersSeen, 6u);
}

struct MethodCase {
    Method method;
    const char* name;
};

class EngineListingMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(EngineListingMethod, NamesTheMethodInWords)
{
    ScratchDir dir("method");
    Archive zip;
    zip.Add(File("m", std::string(300, 'm')).With(GetParam().method));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    ASSERT_EQ(run.List(dir / "t.zip"), EngineOk);
    ASSERT_EQ(run.entries.size(), 1u);
    EXPECT_EQ(run.entries[0].method, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Methods, EngineListingMethod,
                         ::testing::Values(MethodCase{Method::Stored, "Stored"},
                                           MethodCase{Method::Deflate, "Deflated"},
                                           MethodCase{Method::BZip2, "BZip2"},
                                           MethodCase{Method::LZMA, "LZMA"},
                                           MethodCase{Method::XZ, "XZ"},
                                           MethodCase{Method::Zstd, "Zstandard"}));

TEST(EngineListing, MarksEncryptedMembersAndShowsTheRealMethodOfAes)
{
    ScratchDir dir("enc");
    Archive zip;
    zip.Add(File("zc", "secret").Encrypt(Crypto::ZipCrypto, "pw"));
    zip.Add(File("aes", "secret").Encrypt(Crypto::Aes256, "pw"));
    zip.Add(File("plain", "open"));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    ASSERT_EQ(run.List(dir / "t.zip"), EngineOk);
    ASSERT_EQ(run.entries.size(), 3u);
    EXPECT_EQ(run.entries[0].encrypted, 'E');
    EXPECT_EQ(run.entries[1].encrypted, 'E');
    EXPECT_EQ(run.entries[1].method, "Deflated");
    EXPECT_EQ(run.entries[2].encrypted, ' ');
    EXPECT_TRUE(run.passwordNames.empty()) << "a listing never asks for a password";
}

struct NameCase {
    const char* label;
    std::string stored;
    bool utf8Flag;
    std::string listed;  // UTF-8
};

class EngineListingName : public ::testing::TestWithParam<NameCase> {};

TEST_P(EngineListingName, DecodesTheStoredName)
{
    ScratchDir dir("names");
    Archive zip;
    zip.Add(File(GetParam().stored, "x").Utf8(GetParam().utf8Flag));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    ASSERT_EQ(run.List(dir / "t.zip"), EngineOk);
    ASSERT_EQ(run.entries.size(), 1u);
    EXPECT_EQ(run.entries[0].path, GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EngineListingName,
    ::testing::Values(NameCase{"Ascii", "dir/plain.txt", false, "dir/plain.txt"},
                      NameCase{"Utf8Flagged", "gr\xc3\xbc\xc3\x9f.txt", true, "gr\xc3\xbc\xc3\x9f.txt"},
                      // CP437: 0x81 is u-umlaut, 0xE1 sharp s.
                      NameCase{"Cp437", "gr\x81\xe1.txt", false, "gr\xc3\xbc\xc3\x9f.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EngineListing, SizesAbove4GiBArriveWhole)
{
    ScratchDir dir("big");
    Archive zip;
    zip.zip64 = true;
    Member m = File("huge", "abc");
    m.central.uncompressedSize = 5ull << 30;
    zip.Add(m);
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.List(dir / "t.zip");
    ASSERT_EQ(run.entries.size(), 1u);
    EXPECT_EQ(run.entries[0].uncompressed, 5ull << 30);
}

struct BadArchiveCase {
    const char* label;
    std::string bytes;
    int32_t result;
};

class EngineListingBad : public ::testing::TestWithParam<BadArchiveCase> {};

TEST_P(EngineListingBad, FailsWithAMessage)
{
    ScratchDir dir("bad");
    WriteBytes(dir / "t.zip", GetParam().bytes);
    EngineRun run;
    EXPECT_EQ(run.List(dir / "t.zip"), GetParam().result);
    EXPECT_FALSE(run.prints.empty());
}

std::string Truncated()
{
    Archive zip;
    zip.Add(File("a", std::string(5000, 'a')));
    zip.Add(File("b", std::string(5000, 'b')));
    std::string bytes = zip.Bytes();
    // Cut inside the second central record; the end record stays.
    size_t end = bytes.size() - 22;
    return bytes.substr(0, end - 30) + bytes.substr(end);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, EngineListingBad,
    ::testing::Values(BadArchiveCase{"Empty", "", EngineNotFound},
                      BadArchiveCase{"NotAZip", std::string(2000, 'x'), EngineNotFound},
                      BadArchiveCase{"DirectoryCutShort", Truncated(), EngineDamaged}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EngineListing, MissingArchiveAndBadParameters)
{
    EngineRun run;
    EXPECT_EQ(run.List("/nonexistent/nothing.zip"), EngineNotFound);
    EXPECT_TRUE(run.Printed("nothing.zip"));
    UnzipOptions options{};
    EXPECT_EQ(Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, &options, nullptr), EngineBadParameter);
    EngineCallbacks callbacks{};
    EXPECT_EQ(Wiz_SingleEntryUnzip(0, nullptr, 0, nullptr, nullptr, &callbacks), EngineBadParameter);
    EXPECT_EQ(Wiz_SingleEntryUnzip(1024, nullptr, 0, nullptr, &options, &callbacks), EngineBadParameter);
}

TEST(EngineVersion, FillsTheRecord)
{
    EngineVersion v{};
    v.StructureSize = 64;
    std::memset(v.FirstText, ' ', 9);
    EXPECT_EQ(UzpVersion2(&v), 0);
    EXPECT_GT(std::strlen(v.FirstText), 0u);
    EXPECT_LT(std::strlen(v.FirstText), 10u);
    EXPECT_EQ(v.Group4[0], 1);
}

}  // namespace
