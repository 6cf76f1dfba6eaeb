// Errors that name their real cause: sizes an archive cannot hold are damage (whatever the
// free space), a disk too small is a lack of space, memory that runs out is a lack of memory
// (never damage), and an AES member of an unknown vendor version is unsupported.
//
// Built with the engine's core in the test itself, so that allocations can be made to fail at
// chosen places (AllocationFaults.h) without starving the whole process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "EngineHarness.h"
#include "system/AllocationFaults.h"
#include "system/WorkerCount.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace enginetest;
using namespace testzip;
namespace fs = std::filesystem;
using crvx::faults::Site;

// Text that compresses well but not into long runs: bzip2 needs many blocks for it.
std::string Words(size_t size)
{
    std::string s;
    s.reserve(size + 16);
    uint32_t x = 12345;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += 'w';
        s += std::to_string((x >> 16) % 5000);
        s += ' ';
    }
    s.resize(size);
    return s;
}

// Runs of one letter: a bzip2 block of them makes far more output than a piece held in
// memory may.
std::string Runs(size_t size)
{
    std::string s;
    s.reserve(size + 2000);
    for (size_t i = 0; s.size() < size; ++i)
        s.append(1000 + i % 500, static_cast<char>('a' + i % 26));
    s.resize(size);
    return s;
}

std::string LinkName(int i) { return std::string("l").append(std::to_string(i)); }

// The file's content against what it should be, without printing megabytes when it differs.
::testing::AssertionResult Holds(const fs::path& file, const std::string& data)
{
    const std::string got = ReadFile(file);
    if (got == data)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file << " holds " << got.size() << " bytes, not the " << data.size()
                                         << " expected";
}

bool MentionsSpace(const EngineRun& run) { return run.Printed("space"); }

struct SizeLie {
    const char* label;
    std::function<Archive()> build;
};

Archive ClaimingUnpacked(Method method, uint64_t size)
{
    Member m = File("claims.bin", Words(4096)).With(method);
    m.local.uncompressedSize = m.central.uncompressedSize = size;
    Archive a;
    a.zip64 = true;
    a.Add(m);
    return a;
}

std::vector<SizeLie> SizeLies()
{
    std::vector<SizeLie> lies{
        {"Zip64AllOnesUnpacked2To63Packed",
         [] {
             Member m = File("claims.bin", "tiny");
             m.local.uncompressedSize = m.central.uncompressedSize = ~0ull;
             m.local.compressedSize = m.central.compressedSize = 1ull << 63;
             Archive a;
             a.zip64 = true;
             a.Add(m);
             return a;
         }},
        {"PackedSizeBeyondTheFile",
         [] {
             Member m = File("claims.bin", Words(4096)).With(Method::BZip2);
             m.local.compressedSize = m.central.compressedSize = 1ull << 40;
             m.local.uncompressedSize = m.central.uncompressedSize = 1ull << 42;
             Archive a;
             a.zip64 = true;
             a.Add(m);
             return a;
         }},
    };
    for (auto [label, method] : {std::pair{"BZip2", Method::BZip2}, std::pair{"Lzma", Method::LZMA},
                                 std::pair{"Xz", Method::XZ}, std::pair{"Zstd", Method::Zstd}})
        lies.push_back({label, [method = method] { return ClaimingUnpacked(method, 1ull << 50); }});
    return lies;
}

class DeclaredSizeLie : public ::testing::TestWithParam<SizeLie> {};

// Any disk is too small for these claims: they must be found out as lies before any space is
// counted for them.
TEST_P(DeclaredSizeLie, IsDamageNotALackOfSpace)
{
    ScratchDir scratch("sizelie");
    GetParam().build().WriteTo(scratch / "t.zip");
    for (bool testing : {false, true}) {
        EngineRun run;
        const int32_t result = testing ? run.Test(scratch / "t.zip") : run.Extract(scratch / "t.zip", scratch / "out");
        EXPECT_EQ(result, EngineDamaged) << run.AllPrints();
        EXPECT_FALSE(MentionsSpace(run)) << run.AllPrints();
        EXPECT_TRUE(run.Printed("claims.bin: it declares more")) << run.AllPrints();
        EXPECT_EQ(run.results.MembersFailed, 1u);
    }
    EXPECT_FALSE(fs::exists(scratch / "out/claims.bin"));
}

INSTANTIATE_TEST_SUITE_P(Claims, DeclaredSizeLie, ::testing::ValuesIn(SizeLies()),
                         [](const auto& info) { return std::string(info.param.label); });

// On a disk of 1 MiB: a member that truly needs more fails for the space, naming it; one
// that declares little but holds more is cut off at its declared size as damaged, and the
// disk never fills.
TEST(EngineFaults, SmallDiskTellsLackOfSpaceFromLies)
{
    ScratchDir scratch("smalldisk");
    SmallDisk disk(scratch / "disk", 1u << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    // Twice the disk is enough to need more than it has; more only costs compression time.
    const std::string big = Words(2u << 20);
    struct Row {
        Method method;
        std::optional<uint64_t> claim;
        int32_t result;
        const char* says;
    };
    const Row rows[] = {
        {Method::BZip2, {}, EngineWriteFailed, "not enough space on the disk (2097152 bytes needed, "},
        {Method::LZMA, {}, EngineWriteFailed, "not enough space on the disk (2097152 bytes needed, "},
        {Method::XZ, {}, EngineWriteFailed, "not enough space on the disk (2097152 bytes needed, "},
        {Method::Zstd, {}, EngineWriteFailed, "not enough space on the disk (2097152 bytes needed, "},
        {Method::BZip2, 512u << 10, EngineDamaged, "error extracting m.bin: "},
        {Method::Zstd, 512u << 10, EngineDamaged, "error extracting m.bin: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(row.method) << " claim "
                                          << row.claim.value_or(0));
        Member m = File("m.bin", big).With(row.method);
        if (row.claim)
            m.local.uncompressedSize = m.central.uncompressedSize = *row.claim;
        Archive a;
        a.Add(m);
        a.WriteTo(scratch / "t.zip");
        EngineRun run;
        EXPECT_EQ(run.Extract(scratch / "t.zip", scratch / "disk"), row.result) << run.AllPrints();
        EXPECT_TRUE(run.Printed(row.says)) << run.AllPrints();
        EXPECT_EQ(run.results.MembersFailed, 1u);
        EXPECT_TRUE(fs::is_empty(scratch / "disk")) << "left behind on the disk";
    }
}

// Gives the WinZip AES extra fields (id 0x9901, 7 bytes: version, "AE", strength, method)
// another vendor version than AE-1 (1) and AE-2 (2).
std::string WithAesVendorVersion(std::string bytes, uint16_t version)
{
    const std::string id("\x01\x99\x07\x00", 4);
    size_t found = 0;
    for (size_t at = bytes.find(id); at != std::string::npos; at = bytes.find(id, at + 1)) {
        if (bytes.compare(at + 6, 2, "AE") != 0)
            continue;
        bytes[at + 4] = static_cast<char>(version & 0xFF);
        bytes[at + 5] = static_cast<char>(version >> 8);
        ++found;
    }
    EXPECT_EQ(found, 2u) << "the AES field is in the local and the central header";
    return bytes;
}

TEST(EngineFaults, AesVendorVersionOtherThanOneOrTwoIsUnsupported)
{
    ScratchDir scratch("aesversion");
    Archive a;
    a.Add(File("secret.txt", Words(2000)).Encrypt(Crypto::Aes256, "pw"));
    a.Add(File("plain.txt", "plain"));
    const std::string bytes = a.Bytes();
    for (auto [version, named] : {std::pair<uint16_t, const char*>{3, "vendor version 3,"}, {0, "vendor version 0 or"},
                                  {0x4145, "vendor version 0 or"}}) {
        SCOPED_TRACE(version);
        WriteBytes(scratch / "t.zip", WithAesVendorVersion(bytes, version));
        EngineRun run;
        run.passwordAnswers = {{"pw"}, {"pw"}, {"pw"}};
        EXPECT_EQ(run.Extract(scratch / "t.zip", scratch / "out"), EngineWarning) << run.AllPrints();
        EXPECT_TRUE(run.Printed("skipped secret.txt: it uses WinZip AES " + std::string(named))) << run.AllPrints();
        EXPECT_TRUE(run.passwordNames.empty()) << "asked for a password it cannot use";
        EXPECT_EQ(run.results.MembersFailed, 1u);  // an unsupported member fails, as an unknown method does
        EXPECT_EQ(run.results.MembersDone, 1u);
        EXPECT_FALSE(fs::exists(scratch / "out/secret.txt"));
        EXPECT_EQ(ReadFile(scratch / "out/plain.txt"), "plain");
        fs::remove_all(scratch / "out");
    }
}

class AllocationFailure : public ::testing::Test {
protected:
    void TearDown() override { crvx::faults::DisarmAllocationFailures(); }
};

struct MemoryCase {
    const char* label;
    std::vector<std::pair<Site, int>> starved;  // sites and how many allocations fail there (-1: all)
    Method method;
    size_t size;
    bool recovers;  // the member is still extracted (a parallel decoder made do)
    std::string (*content)(size_t) = &Words;
};

// Each decoder, its parallel form and the staging, starved of memory at one place: the
// member fails for the memory (the call says so, the result is not damage) or, where a
// decoder can make do with fewer threads, is extracted all the same. Afterwards the same
// archive extracts: nothing was wrong with it.
TEST_F(AllocationFailure, IsALackOfMemoryNeverDamage)
{
    const MemoryCase cases[] = {
        {"bzip2", {{Site::BZip2, -1}}, Method::BZip2, 200000, false},
        {"bzip2 blocks", {{Site::BZip2Piece, -1}}, Method::BZip2, 9u << 20, true},
        {"bzip2 blocks and alone", {{Site::BZip2Piece, -1}, {Site::BZip2, -1}}, Method::BZip2, 9u << 20, false},
        // A block too large for a piece is decoded on the caller's thread, straight out.
        {"bzip2 block too large for a piece", {{Site::BZip2, -1}}, Method::BZip2, 24u << 20, false, &Runs},
        {"lzma", {{Site::Lzma, -1}}, Method::LZMA, 200000, false},
        {"xz", {{Site::Lzma, -1}}, Method::XZ, 200000, false},
        {"xz threads", {{Site::XzThreads, -1}}, Method::XZ, 9u << 20, true},
        {"xz threads and alone", {{Site::XzThreads, -1}, {Site::Lzma, -1}}, Method::XZ, 9u << 20, false},
        {"zstd", {{Site::Zstd, -1}}, Method::Zstd, 200000, false},
        {"staging", {{Site::Staging, -1}}, Method::Deflate, 200000, false},
    };
    // The parallel decoders run only with a second CPU.
    ASSERT_GE(crvx::UsableCpus(), 2u) << "the parallel decoders need a second CPU";
    ScratchDir scratch("nomemory");
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string data = c.content(c.size);
        Archive a;
        a.Add(File("m.bin", data).With(c.method, 1));
        a.WriteTo(scratch / "t.zip");
        fs::remove_all(scratch / "out");
        for (auto [site, count] : c.starved)
            crvx::faults::FailAllocations(site, count);
        EngineRun run;
        const int32_t result = run.Extract(scratch / "t.zip", scratch / "out");
        crvx::faults::DisarmAllocationFailures();
        EXPECT_FALSE(run.Printed("bad ") || run.Printed("damaged")) << run.AllPrints();
        if (c.recovers) {
            EXPECT_EQ(result, EngineOk) << run.AllPrints();
            EXPECT_TRUE(Holds(scratch / "out/m.bin", data));
        } else {
            EXPECT_EQ(result, EngineWriteFailed) << run.AllPrints();
            EXPECT_TRUE(run.Printed("error extracting m.bin: not enough memory")) << run.AllPrints();
            EXPECT_EQ(run.results.MembersFailed, 1u);
            EXPECT_FALSE(fs::exists(scratch / "out/m.bin"));
            EXPECT_TRUE(!fs::exists(scratch / "out") || fs::is_empty(scratch / "out")) << "left behind";
        }
        EngineRun again;
        EXPECT_EQ(again.Extract(scratch / "t.zip", scratch / "again"), EngineOk) << again.AllPrints();
        fs::remove_all(scratch / "again");
    }
}

// With no thread to be had, the workers, the background writer of a large member, the
// parallel bzip2 decoder and the decryption ahead of a large encrypted member leave their
// work to the caller's thread: everything is extracted.
TEST_F(AllocationFailure, WithoutThreadsTheCallersThreadDoesTheWork)
{
    ScratchDir scratch("nothreads");
    Archive a;
    for (int i = 0; i < 64; ++i)
        a.Add(File(std::string("small/").append(std::to_string(i)), Words(16384 + static_cast<size_t>(i))));
    const std::string large = Words(20u << 20), blocks = Words(9u << 20);
    a.Add(File("large.txt", large).With(Method::Deflate, 1));
    a.Add(File("blocks.txt", blocks).With(Method::BZip2, 1));
    // Stored, so that its encrypted data is large enough to be decrypted ahead.
    const std::string secret = Words(6u << 20);
    a.Add(File("secret.txt", secret).With(Method::Stored).Encrypt(Crypto::Aes256, "pw"));
    a.WriteTo(scratch / "t.zip");
    crvx::faults::FailAllocations(Site::Threads, -1);
    EngineRun run;
    run.options.UseFolderNames = 1;
    run.passwordAnswers = {{"pw"}};
    EXPECT_EQ(run.Extract(scratch / "t.zip", scratch / "out"), EngineOk) << run.AllPrints();
    crvx::faults::DisarmAllocationFailures();
    EXPECT_EQ(run.results.MembersDone, 67u);
    EXPECT_TRUE(Holds(scratch / "out/secret.txt", secret));
    EXPECT_TRUE(Holds(scratch / "out/large.txt", large));
    EXPECT_TRUE(Holds(scratch / "out/blocks.txt", blocks));
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(Holds(scratch / "out/small" / std::to_string(i), Words(16384 + static_cast<size_t>(i))));
}

// The cipher library without memory for an AES member's contexts, or for keying them: the
// member fails for the memory, never as damage or a wrong password, and the next AES member
// (on the same reader: no thread beside the caller's) gets contexts of its own and opens.
TEST_F(AllocationFailure, CipherContextsWithoutMemoryAreALackOfMemory)
{
    ScratchDir scratch("nomemorycipher");
    const std::string first = Words(50000), second = Words(60000);
    Archive a;
    a.Add(File("first.bin", first).Encrypt(Crypto::Aes256, "pw"));
    a.Add(File("second.bin", second).Encrypt(Crypto::Aes128, "pw"));
    a.WriteTo(scratch / "t.zip");
    // The allocations at the site, in order: the AES context, the HMAC context, then for the
    // password that matches the check value, keying the one and the other.
    const std::pair<const char*, int> failing[] = {
        {"AES context", 0}, {"HMAC context", 1}, {"AES key", 2}, {"HMAC key", 3}};
    for (auto [label, after] : failing) {
        SCOPED_TRACE(label);
        fs::remove_all(scratch / "out");
        crvx::faults::FailAllocations(Site::Threads, -1);
        crvx::faults::FailAllocations(Site::Cipher, 1, after);
        EngineRun run;
        run.passwordAnswers = {{"pw"}, {"pw"}, {"pw"}};
        const int32_t result = run.Extract(scratch / "t.zip", scratch / "out");
        crvx::faults::DisarmAllocationFailures();
        EXPECT_EQ(result, EngineWriteFailed) << run.AllPrints();
        EXPECT_TRUE(run.Printed("error extracting first.bin: not enough memory to decrypt it")) << run.AllPrints();
        EXPECT_FALSE(run.Printed("bad ") || run.Printed("damaged") || run.Printed("password")) << run.AllPrints();
        EXPECT_EQ(run.results.MembersFailed, 1u);
        EXPECT_EQ(run.results.MembersDone, 1u);
        EXPECT_FALSE(fs::exists(scratch / "out/first.bin"));
        EXPECT_TRUE(Holds(scratch / "out/second.bin", second));
    }
    EngineRun again;
    again.passwordAnswers = {{"pw"}, {"pw"}, {"pw"}};
    EXPECT_EQ(again.Extract(scratch / "t.zip", scratch / "again"), EngineOk) << again.AllPrints();
    EXPECT_TRUE(Holds(scratch / "again/first.bin", first));
}

// Memory that runs out while links are kept for the end: the call ends there, saying so;
// what was done is made (the links kept so far too) and counted.
TEST_F(AllocationFailure, RunningOutAmidLinksEndsTheCallCountingWhatWasDone)
{
    ScratchDir scratch("nomemorylinks");
    Archive a;
    a.Add(File("file.txt", "content"));
    for (int i = 0; i < 10; ++i)
        a.Add(Symlink(LinkName(i), "file.txt"));
    a.WriteTo(scratch / "t.zip");
    crvx::faults::FailAllocations(Site::DeferredLinks, -1, 4);
    EngineRun run;
    EXPECT_EQ(run.Extract(scratch / "t.zip", scratch / "out"), EngineWriteFailed) << run.AllPrints();
    EXPECT_TRUE(run.Printed("not enough memory to go on")) << run.AllPrints();
    EXPECT_EQ(run.results.MembersSeen, 11u);
    EXPECT_EQ(run.results.MembersDone, 5u) << run.AllPrints();
    EXPECT_EQ(run.results.MembersFailed, 0u);
    EXPECT_EQ(ReadFile(scratch / "out/file.txt"), "content");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fs::is_symlink(scratch / "out" / LinkName(i)), i < 4) << i;
}

}  // namespace
