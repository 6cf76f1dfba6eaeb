// The listing's further facts through the extended call: per member (method, Unix mode,
// encryption, ZIP64, offset, link target) and for the archive (ZIP64 end, size, bytes ahead,
// count, comment, name encoding).
#include <gtest/gtest.h>

#include <optional>

#include "EngineHarness.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;

// One row pairs a member to build with the facts the listing must report for it. A row's index is
// also the member's index in the archive, so result i is compared with row i.
struct DetailCase {
    const char* label;
    Member member;
    uint32_t method;
    std::optional<uint32_t> unixMode;  // unset: none stored
    int32_t encryption;
    std::optional<std::string> linkTarget;  // unset: not a link (null)
};

// An unset linkTarget and an empty one mean different things. Unset expects a member that is not a
// link, while "" expects a link whose target could not be given, as for the damaged and the
// encrypted link.
std::vector<DetailCase> DetailCases()
{
    // Modes are octal and carry the file type bits: Mode(0640) is expected back as 0100640, where
    // 0100000 marks a regular file, and links come back as 0120777. The target with a line break
    // is expected escaped, as the four characters a, backslash, n and b.
    return {
        {"stored with a mode", File("a.bin", "data").With(Method::Stored).Mode(0640), 0, 0100640, EncryptionNone, {}},
        {"deflated, no mode", File("b.txt", std::string(500, 'b')), 8, {}, EncryptionNone, {}},
        {"bzip2", File("c.txt", std::string(500, 'c')).With(Method::BZip2).Mode(0600), 12, 0100600, EncryptionNone, {}},
        {"zipcrypto", File("d.txt", "secret").Encrypt(Crypto::ZipCrypto, "pw"), 8, {}, EncryptionZipCrypto, {}},
        {"aes-128", File("e.txt", "secret").Encrypt(Crypto::Aes128, "pw"), 8, {}, EncryptionAes128, {}},
        {"aes-192", File("f.txt", "secret").Encrypt(Crypto::Aes192, "pw"), 8, {}, EncryptionAes192, {}},
        {"aes-256 stored", File("g.txt", "secret").With(Method::Stored).Encrypt(Crypto::Aes256, "pw"), 0, {},
         EncryptionAes256, {}},
        {"stored link", Symlink("l1", "dir/target.txt").With(Method::Stored), 0, 0120777, EncryptionNone,
         "dir/target.txt"},
        {"deflated link", Symlink("l2", std::string(300, 'x') + "/t").With(Method::Deflate), 8, 0120777,
         EncryptionNone, std::string(300, 'x') + "/t"},
        {"link with a line break", Symlink("l3", "a\nb").With(Method::Stored), 0, 0120777, EncryptionNone, "a\\nb"},
        {"damaged link", Symlink("l4", "target").With(Method::Stored).Claim({.crc = 7}), 0, 0120777, EncryptionNone,
         ""},
        {"encrypted link", Symlink("l5", "target").With(Method::Deflate).Encrypt(Crypto::ZipCrypto, "pw"), 8, 0120777, EncryptionZipCrypto,
         ""},
    };
}

TEST(EngineDetails, EveryMemberGetsItsFactsRightAfterItsEntry)
{
    ScratchDir dir("details");
    const std::vector<DetailCase> cases = DetailCases();
    Archive zip;
    // With 1234 bytes in front, an offset counted from the start of the archive proper would be 0
    // for the first member, while its position in the file is 1234.
    zip.prefix = std::string(1234, 'S');  // a stub in front
    for (const DetailCase& c : cases)
        zip.Add(c.member);
    zip.WriteTo(dir / "t.zip");

    EngineRun run;
    run.extended = true;
    ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
    // Both lists must have one element per case before the loop indexes them, so these checks end
    // the test instead of only recording a failure.
    ASSERT_EQ(run.details.size(), cases.size());
    ASSERT_EQ(run.entries.size(), cases.size());
    uint64_t lastOffset = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const DetailCase& c = cases[i];
        const Details& d = run.details[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(d.raw.StructureSize, sizeof(MemberDetails));
        EXPECT_EQ(d.path, c.member.name);
        EXPECT_EQ(d.path, run.entries[i].path);
        EXPECT_EQ(d.raw.Method, c.method);
        // HasUnixMode says whether UnixMode holds anything. Without a stored mode only the flag is
        // checked, and the value beside it is left open.
        EXPECT_EQ(d.raw.HasUnixMode, c.unixMode ? 1 : 0);
        if (c.unixMode) {
            EXPECT_EQ(d.raw.UnixMode, *c.unixMode);
        }
        EXPECT_EQ(d.raw.Encryption, c.encryption);
        EXPECT_EQ(d.raw.Zip64, 0);
        // Being a link is checked apart from the target, so a link with an unreadable target must
        // still be reported as a link.
        EXPECT_EQ(d.isLink, c.linkTarget.has_value());
        if (c.linkTarget) {
            EXPECT_EQ(d.linkTarget, *c.linkTarget);
        }
        if (i == 0) {
            EXPECT_EQ(d.raw.LocalHeaderOffset, zip.prefix.size()) << "the true offset in the file";
        } else {
            EXPECT_GT(d.raw.LocalHeaderOffset, lastOffset);
        }
        // Carries the offset to the next round. Members are written in the order they were added,
        // so each offset must lie strictly beyond the previous one.
        lastOffset = d.raw.LocalHeaderOffset;
    }
}

struct ArchiveCase {
    const char* label;
    bool zip64;
    std::string prefix;
    std::string comment;
    size_t members;
};

// The archive's facts must arrive exactly once per listing, also for an archive with no members,
// where there is no first member to precede.
TEST(EngineDetails, TheArchiveIsDescribedOnceBeforeTheFirstMember)
{
    // The third row asks for a ZIP64 end record although its single member is tiny, so the
    // archive's flag has to come from the end record and not from a member's size.
    const ArchiveCase cases[] = {
        {"plain", false, "", "", 3},
        {"stub and comment", false, std::string(5000, '\x7f'), "Built for the release\r\nsecond line", 2},
        {"zip64 end record", true, "", "c", 1},
        {"empty", false, "", "nothing here", 0},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir dir("archive");
        Archive zip;
        zip.zip64 = c.zip64;
        zip.prefix = c.prefix;
        zip.comment = c.comment;
        for (size_t i = 0; i < c.members; ++i) {
            std::string name = "m";
            name += std::to_string(i);
            zip.Add(File(name, "x"));
        }
        zip.WriteTo(dir / "t.zip");

        EngineRun run;
        run.extended = true;
        ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
        ASSERT_EQ(run.archives.size(), 1u);
        const ArchiveFacts& a = run.archives[0];
        EXPECT_EQ(a.raw.StructureSize, sizeof(ArchiveDetails));
        EXPECT_EQ(a.raw.Zip64, c.zip64 ? 1 : 0);
        // The size is that of the whole file, bytes in front included: with the 5000-byte stub,
        // ArchiveSize covers the stub and BytesAhead is 5000.
        EXPECT_EQ(a.raw.ArchiveSize, fs::file_size(dir / "t.zip"));
        EXPECT_EQ(a.raw.BytesAhead, c.prefix.size());
        EXPECT_EQ(a.raw.MemberCount, c.members);
        EXPECT_EQ(a.comment, c.comment);
        EXPECT_EQ(a.nameEncoding, "CP437") << "ASCII names leave the default";
        EXPECT_EQ(run.details.size(), c.members);
    }
}

// A member past 4 GiB needs ZIP64 fields; its neighbours in the same archive do not.
TEST(EngineDetails, AMemberPastFourGibNeedsZip64)
{
    ScratchDir dir("zip64");
    Archive zip;
    zip.Add(File("small", "s"));
    // 5 << 30 is 5368709120, above the 4294967295 that a 32-bit size field can hold. The members
    // are only listed, so the big one is never extracted here.
    zip.Add(ZerosBomb("huge", 5ull << 30));
    zip.WriteTo(dir / "t.zip");
    EngineRun run;
    run.extended = true;
    ASSERT_EQ(run.List(dir / "t.zip"), EngineOk) << run.AllPrints();
    ASSERT_EQ(run.details.size(), 2u);
    EXPECT_EQ(run.details[0].raw.Zip64, 0);
    EXPECT_EQ(run.details[1].raw.Zip64, 1);
}

}  // namespace
