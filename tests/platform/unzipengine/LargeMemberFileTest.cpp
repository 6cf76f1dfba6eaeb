// Large members into files: read with pread and written from bounded buffers, so an archive
// cut short during the call fails the member instead of killing the process; stored members
// copied file to file with their CRC checked; runs of zeros left as holes; a 2.2 GB member.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "read/BackgroundWriter.h"
#include "decode/CappedOutput.h"
#include "directory/CentralDirectory.h"
#include "read/MemberMessages.h"
#include "read/MemberReader.h"
#include "read/MemberSinks.h"
#include "system/ThreadBudget.h"
#include "system/WholeInflate.h"
#include "system/WorkerCount.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace crvx;
namespace fs = std::filesystem;

// Words: compressible, unlike Random.
std::string Words(size_t size)
{
    std::mt19937 r(5);
    static const char* const kWords[] = {"large ", "member ", "read ", "write ", "zero\n", "buffer "};
    std::string s;
    s.reserve(size + 8);
    while (s.size() < size)
        s += kWords[r() % 6];
    s.resize(size);
    return s;
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

std::string ReadAll(const fs::path& path)
{
    std::string s(fs::file_size(path), '\0');
    Fd fd(open(path.c_str(), O_RDONLY));
    EXPECT_EQ(pread(fd.Get(), s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
    return s;
}

// Reads member 0 of archive into a new file at out, as an extraction does: stored members
// through the copy, others through the decoders and a file sink.
ReadOutcome Extract(const CentralDirectory& cd, const fs::path& out, int openFlags = O_RDWR,
                    const CallSignals* signals = nullptr)
{
    MemoryBudget budget(1ull << 30);
    MemberReader reader(cd, budget);
    CallSignals own;
    const CallSignals& stop = signals ? *signals : own;
    Fd fd(open(out.c_str(), openFlags | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    EXPECT_GE(fd.Get(), 0) << std::strerror(errno);
    if (MemberReader::FitsIntoFile(cd.Members()[0])) {
        int error = 0;
        return reader.ReadIntoFile(0, fd.Get(), stop, error);
    }
    FileSink sink(fd.Get(), false, stop);
    ReadOutcome r = reader.Read(0, {}, sink);
    if (r.status == ReadStatus::Ok && !sink.Finish())
        r = {ReadStatus::SinkStopped, "write failed", -1};
    return r;
}

struct CutCase {
    const char* label;
    testzip::Method method;
    std::string (*data)();
};

class ArchiveCutDuringTheCall : public ::testing::TestWithParam<CutCase> {};

// The directory is read, then the file shrinks to half its member's data, as when another
// program truncates it while the engine works. Mapped reads past the new end killed the
// process with SIGBUS; reads must fail the member instead.
TEST_P(ArchiveCutDuringTheCall, FailsTheMemberWithAReadError)
{
    const CutCase& c = GetParam();
    testzip::ScratchDir dir("cut");
    testzip::Archive zip;
    zip.Add(testzip::File("big.bin", c.data()).With(c.method, 1));
    zip.WriteTo(dir / "t.zip");
    CentralDirectory cd;
    ASSERT_TRUE(cd.Open((dir / "t.zip").string())) << cd.Problem();
    cd.BuildLayout();
    const Member& m = cd.Members()[0];
    ASSERT_EQ(truncate((dir / "t.zip").c_str(), static_cast<off_t>(m.localOffset + 64 + m.compressedSize / 2)), 0);

    ReadOutcome r = Extract(cd, dir / "out");
    EXPECT_EQ(r.status, ReadStatus::Damaged) << r.message;
    EXPECT_EQ(r.message, "the archive ends inside this member");
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ArchiveCutDuringTheCall,
    ::testing::Values(CutCase{"Stored", testzip::Method::Stored, [] { return testzip::Noise(40u << 20, 1); }},
                      CutCase{"Deflated", testzip::Method::Deflate, [] { return testzip::Noise(40u << 20, 2); }},
                      CutCase{"BZip2OnThreads", testzip::Method::BZip2, [] { return Words(12u << 20); }},
                      CutCase{"Xz", testzip::Method::XZ, [] { return Words(12u << 20); }}),
    [](const auto& info) { return std::string(info.param.label); });

struct StoredCase {
    const char* label;
    size_t size;
    bool wrongCrc;
    int openFlags;    // of the new file: the copy never reads it back, so write only works too
    bool otherMount;  // the new file on another file system than the archive
    bool pageAligned = false;  // the data starts on a page boundary: the kernel copies it
};

class StoredCopyInto : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredCopyInto, CopiesAndChecksTheCrc)
{
    const StoredCase& c = GetParam();
    testzip::ScratchDir dir("stored");
    const std::string data = testzip::Noise(c.size, 7);
    testzip::Member member = testzip::File("s.bin", data).With(testzip::Method::Stored);
    if (c.pageAligned) {
        // An unknown extra field (id 0xCAFE) that pads the local header to 4096 bytes.
        const size_t pad = 4096 - 30 - 5 - 4;
        member.extraFields = std::string("\xFE\xCA", 2) + static_cast<char>(pad & 0xFF) +
                             static_cast<char>(pad >> 8) + std::string(pad, '\0');
    }
    if (c.wrongCrc)
        member.central.crc = member.local.crc = testzip::Crc32(data) ^ 1;
    testzip::Archive zip;
    zip.Add(std::move(member));
    zip.WriteTo(dir / "t.zip");
    CentralDirectory cd;
    ASSERT_TRUE(cd.Open((dir / "t.zip").string())) << cd.Problem();
    cd.BuildLayout();
    ASSERT_TRUE(MemberReader::FitsIntoFile(cd.Members()[0]));
    if (c.pageAligned) {
        ASSERT_EQ(ReadAll(dir / "t.zip").substr(4096, 64), data.substr(0, 64));
    }

    fs::path out = dir / "out";
    std::unique_ptr<testzip::ScratchDir> elsewhere;
    if (c.otherMount) {
        if (!fs::is_directory("/dev/shm"))
            GTEST_SKIP() << "no /dev/shm here";
        elsewhere = std::make_unique<testzip::ScratchDir>("stored");
        out = "/dev/shm/corvex-stored-" + std::to_string(getpid());
        fs::remove(out);
    }
    ReadOutcome r = Extract(cd, out, c.openFlags);
    if (c.wrongCrc) {
        EXPECT_EQ(r.status, ReadStatus::Damaged);
        EXPECT_EQ(r.message, "CRC error: the data is damaged");
    } else {
        EXPECT_EQ(r.status, ReadStatus::Ok) << r.message;
        EXPECT_TRUE(ReadAll(out) == data);
    }
    if (c.otherMount)
        fs::remove(out);
}

INSTANTIATE_TEST_SUITE_P(
    Members, StoredCopyInto,
    ::testing::Values(StoredCase{"InKernel", 9u << 20, false, O_RDWR, false},
                      StoredCase{"InKernelWrongCrc", 9u << 20, true, O_RDWR, false},
                      // Several pieces, the last a short one: the CRC read back behind the copy
                      // must cover every byte once, in order.
                      StoredCase{"InKernelManyPieces", (37u << 20) + 12345, false, O_RDWR, false},
                      StoredCase{"InKernelManyPiecesWrongCrc", (37u << 20) + 12345, true, O_RDWR, false},
                      StoredCase{"WriteOnlyTarget", 9u << 20, false, O_WRONLY, false},
                      StoredCase{"WriteOnlyTargetWrongCrc", 9u << 20, true, O_WRONLY, false},
                      StoredCase{"OtherFileSystem", 5u << 20, false, O_RDWR, true},
                      StoredCase{"SmallestCopied", 1u << 20, false, O_RDWR, false},
                      StoredCase{"PageAlignedInKernel", 21u << 20, false, O_RDWR, false, true},
                      StoredCase{"PageAlignedInKernelWrongCrc", 21u << 20, true, O_RDWR, false, true},
                      StoredCase{"PageAlignedOtherFileSystem", 21u << 20, false, O_RDWR, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The caller's words reach every way into a file: its stop ends the member before a byte
// is written, and otherwise every byte is counted once.
TEST(CallersSignals, StopAndCountInEveryPathIntoAFile)
{
    const std::string data = testzip::Noise(6u << 20, 3);
    for (const testzip::Method method : {testzip::Method::Stored, testzip::Method::Deflate, testzip::Method::BZip2}) {
        testzip::ScratchDir dir("signals");
        testzip::Archive zip;
        zip.Add(testzip::File("m.bin", data).With(method));
        zip.WriteTo(dir / "t.zip");
        CentralDirectory cd;
        ASSERT_TRUE(cd.Open((dir / "t.zip").string())) << cd.Problem();
        cd.BuildLayout();
        for (const int32_t stop : {0, 1}) {
            SCOPED_TRACE(std::string(method == testzip::Method::Stored ? "stored" : "decoded") +
                         (stop ? ", stopped" : ""));
            uint64_t bytes = 0;
            const CallSignals signals(&stop, &bytes);
            const fs::path out = dir / ("out" + std::to_string(stop));
            const ReadOutcome r = Extract(cd, out, O_RDWR, &signals);
            if (stop) {
                EXPECT_EQ(r.status, ReadStatus::SinkStopped);
                EXPECT_EQ(bytes, 0u);
            } else {
                EXPECT_EQ(r.status, ReadStatus::Ok) << r.message;
                EXPECT_EQ(bytes, data.size());
                EXPECT_TRUE(ReadAll(out) == data);
            }
        }
    }
}

TEST(FileSinkHoles, ZeroRunsBecomeHolesAndTheFileKeepsItsSize)
{
    testzip::ScratchDir dir("holes");
    struct Piece {
        size_t size;
        char fill;
    };
    // A leading and a trailing hole, a zero run within a block, data between.
    const Piece pieces[] = {{256 * 1024, 0}, {5000, 'a'}, {1000, 0}, {300 * 1024, 'b'}, {512 * 1024, 0}};
    std::string expected;
    CallSignals stop;
    {
        Fd fd(open((dir / "f").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
        FileSink sink(fd.Get(), false, stop);
        for (const Piece& p : pieces) {
            const std::string bytes(p.size, p.fill);
            ASSERT_TRUE(sink.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            expected += bytes;
        }
        ASSERT_TRUE(sink.Finish());
    }
    EXPECT_TRUE(ReadAll(dir / "f") == expected);
    struct stat st {};
    ASSERT_EQ(stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), expected.size());
    // Only the data pieces (and the blocks they touch) take room on the disk.
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 400u * 1024) << "blocks " << st.st_blocks;
}

// How many threads this process runs now.
size_t ThreadsNow()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Decryption ahead, the background writer and the parallel bzip2 decoder all want threads
// for one large AES bzip2 member: together they stay within the call's budget, and still
// use it.
TEST(ThreadBudgetOfAMember, OneLargeAesBZip2MemberNeverRunsMoreThreadsThanTheBudget)
{
    constexpr unsigned kBudget = 5;
    testzip::ScratchDir dir("budget");
    const std::string data = Words(16u << 20) + testzip::Noise(5u << 20, 3);  // packs to over 4 MiB
    testzip::Archive zip;
    zip.Add(testzip::File("big.txt", data).With(testzip::Method::BZip2).Encrypt(testzip::Crypto::Aes256, "pw"));
    zip.WriteTo(dir / "t.zip");
    CentralDirectory cd;
    ASSERT_TRUE(cd.Open((dir / "t.zip").string())) << cd.Problem();
    cd.BuildLayout();
    ASSERT_GE(cd.Members()[0].compressedSize, 4u << 20) << "too small for decryption ahead";

    MemoryBudget memory(1ull << 30);
    ThreadBudget threads(kBudget);
    MemberReader reader(cd, memory, &threads);
    const size_t before = ThreadsNow();
    std::atomic<bool> reading{true};
    size_t most = 0;
    std::thread sampler([&] {
        while (reading.load())
            most = std::max(most, ThreadsNow());
    });
    CallSignals stop;
    const fs::path out = dir / "big.txt";
    Fd fd(open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    FileSink sink(fd.Get(), false, stop);
    const ReadOutcome r = reader.Read(0, {"pw"}, sink);
    reading = false;
    sampler.join();
    ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
    ASSERT_TRUE(sink.Finish());
    EXPECT_TRUE(ReadAll(out) == data);
    EXPECT_LE(most, before + 1 + kBudget) << "the sampler, the reading thread's and the budget's";
    EXPECT_LE(threads.Peak(), kBudget);
    EXPECT_GT(threads.Peak(), 3u) << "decryption ahead, the writer and the decoder got none";
}


// Takes what it is given until `failAt` bytes would be passed, then fails; with a stop
// instead, it sets the caller's stop there and lets the file sink find it at its next write.
class FailingSink : public MemberSink {
public:
    FailingSink(uint64_t failAt, int32_t* stop, MemberSink& file) : m_failAt(failAt), m_stop(stop), m_file(file) {}
    bool Write(const uint8_t* p, size_t n) override
    {
        if (m_failed) {
            ++m_afterFailure;
            return false;
        }
        if (m_got.size() + n > m_failAt) {
            if (m_stop)
                *m_stop = 1;
            else
                m_failed = true;
        }
        if (m_failed || !m_file.Write(p, n)) {
            m_failed = true;
            return false;
        }
        m_got.append(reinterpret_cast<const char*>(p), n);
        return true;
    }
    bool Reset() override { return false; }
    const std::string& Got() const { return m_got; }
    int AfterFailure() const { return m_afterFailure; }

private:
    uint64_t m_failAt;
    int32_t* m_stop;
    MemberSink& m_file;
    std::string m_got;
    bool m_failed = false;
    int m_afterFailure = 0;
};

struct HandOverCase {
    const char* label;
    uint64_t failAt;  // bytes written before the sink fails (or the stop comes)
    bool byStop;      // the caller's stop instead of a failed write
    testzip::Claims claims;
    ReadStatus status;
    const char* message;
};

class WriterBesideTheChunkedInflater : public ::testing::TestWithParam<HandOverCase> {};

// A large deflated member decoded in order, with a writer thread beside the decoder: whole
// pieces of output change hands. Whatever ends the member early (a failed write, the
// caller's stop, output beyond the declared size while the writer still holds a piece), it
// ends promptly with its own outcome, the file holds the member's first bytes, in order, and
// nothing is written once a write failed.
TEST_P(WriterBesideTheChunkedInflater, EndsTheMemberWhereverItFails)
{
    const HandOverCase& c = GetParam();
    static const std::string data = Words(56u << 20);  // several pieces of 16 MiB
    static const std::string packed = testzip::RawDeflate(data, 1);  // the fastest level
    testzip::ScratchDir dir("handover");
    testzip::Member m = testzip::File("big.txt", "");
    m.precompressed = testzip::Precompressed{packed, data.size(), testzip::Crc32(data)};
    testzip::Archive zip;
    zip.Add(m.Claim(c.claims));
    zip.WriteTo(dir / "t.zip");
    CentralDirectory cd;
    ASSERT_TRUE(cd.Open((dir / "t.zip").string())) << cd.Problem();
    cd.BuildLayout();

    MemoryBudget memory(1ull << 30);
    ThreadBudget threads(2);  // the writer's; too few for the decoder on threads
    MemberReader reader(cd, memory, &threads);
    int32_t stop = 0;
    uint64_t bytes = 0;
    const CallSignals signals(&stop, &bytes);
    const fs::path out = dir / "big.txt";
    Fd fd(open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    FileSink file(fd.Get(), false, signals);
    FailingSink sink(c.failAt, c.byStop ? &stop : nullptr, file);
    const ReadOutcome r = reader.Read(0, {}, sink);
    EXPECT_EQ(r.status, c.status) << r.message;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(threads.Peak(), 1u) << "no writer beside the decoder";
    EXPECT_EQ(sink.AfterFailure(), 0) << "written on after a write failed";
    ASSERT_LE(sink.Got().size(), c.claims.uncompressedSize.value_or(data.size()));
    EXPECT_TRUE(data.compare(0, sink.Got().size(), sink.Got()) == 0) << "not the member's first bytes";
    EXPECT_TRUE(ReadAll(out) == sink.Got());
    EXPECT_EQ(bytes, sink.Got().size());
    if (c.status == ReadStatus::Ok) {
        EXPECT_EQ(sink.Got().size(), data.size());
    } else if (c.failAt < data.size()) {
        EXPECT_LE(sink.Got().size(), c.failAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WriterBesideTheChunkedInflater,
    ::testing::Values(
        HandOverCase{"Intact", UINT64_MAX, false, {}, ReadStatus::Ok, ""},
        HandOverCase{"WriteFailsInTheFirstPiece", 1u << 20, false, {}, ReadStatus::SinkStopped, ""},
        HandOverCase{"WriteFailsInALaterPiece", (37u << 20) + 12345, false, {}, ReadStatus::SinkStopped, ""},
        HandOverCase{"WriteFailsAtTheLastByte", (56u << 20) - 1, false, {}, ReadStatus::SinkStopped, ""},
        HandOverCase{"StoppedInTheFirstPiece", 100000, true, {}, ReadStatus::SinkStopped, ""},
        HandOverCase{"StoppedInALaterPiece", (41u << 20) + 7, true, {}, ReadStatus::SinkStopped, ""},
        HandOverCase{"LongerThanDeclared", UINT64_MAX, false, {.uncompressedSize = (40u << 20) + 3},
                     ReadStatus::Damaged, kLongerThanDeclared},
        HandOverCase{"WrongCrc", UINT64_MAX, false, {.crc = 0x12345678}, ReadStatus::Damaged, kCrcError}),
    [](const auto& info) { return std::string(info.param.label); });

struct OnThreadsCase {
    const char* label;
    testzip::Claims claims;  // what the headers state instead of the truth
    int32_t stop;            // the caller's stop, set before the call
    ReadStatus status;
    const char* message;
};

class DeflateOnThreadsIntoAFile : public ::testing::TestWithParam<OnThreadsCase> {};

// A large deflated member, with threads to spare in the call's budget, is decoded on several
// threads that write their pieces at their offsets: the file comes out whole, its run of
// zeros left a hole, every byte counted once; the member's CRC, combined from the pieces',
// is checked; the caller's stop ends it before a byte is written.
TEST_P(DeflateOnThreadsIntoAFile, WritesItWholeOrFailsIt)
{
    const OnThreadsCase& c = GetParam();
    if (UsableCpus() < kLeastOffsetThreads + 1)
        GTEST_SKIP() << "too few CPUs here to decode on several threads";
    testzip::ScratchDir dir("onthreads");
    const std::string data = Words(24u << 20) + std::string(8u << 20, '\0') + Words(5u << 20);
    testzip::Archive zip;
    zip.Add(testzip::File("big.txt", data).Claim(c.claims));
    zip.WriteTo(dir / "t.zip");
    CentralDirectory cd;
    ASSERT_TRUE(cd.Open((dir / "t.zip").string())) << cd.Problem();
    cd.BuildLayout();

    MemoryBudget memory(1ull << 30);
    ThreadBudget threads(8);
    MemberReader reader(cd, memory, &threads);
    uint64_t bytes = 0;
    const CallSignals signals(&c.stop, &bytes);
    const fs::path out = dir / "big.txt";
    Fd fd(open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    FileSink sink(fd.Get(), false, signals);
    ReadOutcome r = reader.Read(0, {}, sink);
    if (r.status == ReadStatus::Ok && !sink.Finish())
        r = {ReadStatus::SinkStopped, "write failed", -1};
    EXPECT_EQ(r.status, c.status) << r.message;
    EXPECT_EQ(r.message, c.message);
    EXPECT_GE(threads.Peak(), kLeastOffsetThreads) << "decoded in order";
    EXPECT_LE(threads.Peak(), 8u);
    if (c.stop) {
        EXPECT_EQ(bytes, 0u);
        return;
    }
    EXPECT_EQ(bytes, data.size());
    EXPECT_TRUE(ReadAll(out) == data);
    struct stat st {};
    ASSERT_EQ(fstat(fd.Get(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), data.size());
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, data.size() - (6u << 20)) << "no hole for the zeros";
}

INSTANTIATE_TEST_SUITE_P(
    Members, DeflateOnThreadsIntoAFile,
    ::testing::Values(OnThreadsCase{"Intact", {}, 0, ReadStatus::Ok, ""},
                      OnThreadsCase{"WrongCrc", {.crc = 0x12345678}, 0, ReadStatus::Damaged,
                                    kCrcError},
                      OnThreadsCase{"StoppedByTheCaller", {}, 1, ReadStatus::SinkStopped, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A real 2.2 GB file of zeros, which packs to about 2 MB: decoded whole into a file with its
// CRC checked, taking no room on the disk.
TEST(HugeMember, ZerosOf2200MBAreWrittenWholeWithTheirCrc)
{
    testzip::ScratchDir dir("zeros");
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.Path().c_str(), &fs), 0);
    const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (free < 2300000000ull)
        GTEST_SKIP() << "needs 2.3 GB free in " << dir.Path() << ", has " << free;
    const uint64_t size = 2200000000ull;
    testzip::Archive zip;
    zip.Add(testzip::ZerosBomb("zeros", size));
    zip.WriteTo(dir / "zeros.zip");
    CentralDirectory cd;
    ASSERT_TRUE(cd.Open((dir / "zeros.zip").string())) << cd.Problem();
    cd.BuildLayout();
    const Member& m = cd.Members()[0];
    ASSERT_EQ(m.uncompressedSize, size);

    // The member's data, read as the reader reads it.
    class Range : public RawInput {
    public:
        Range(int fd, uint64_t at, uint64_t size) : m_fd(fd), m_at(at), m_left(size) {}
        long Read(uint8_t* p, size_t n) override
        {
            n = static_cast<size_t>(std::min<uint64_t>(n, m_left));
            ssize_t got = n ? pread(m_fd, p, n, static_cast<off_t>(m_at)) : 0;
            if (got > 0) {
                m_at += static_cast<uint64_t>(got);
                m_left -= static_cast<uint64_t>(got);
            }
            return static_cast<long>(got);
        }
        std::string Error() const override { return "read failed"; }

    private:
        int m_fd;
        uint64_t m_at, m_left;
    };
    char header[30];
    ASSERT_EQ(pread(cd.Fd(), header, 30, static_cast<off_t>(m.localOffset)), 30);
    const uint64_t dataOffset = m.localOffset + 30 + static_cast<uint8_t>(header[26]) +
                                256u * static_cast<uint8_t>(header[27]) + static_cast<uint8_t>(header[28]) +
                                256u * static_cast<uint8_t>(header[29]);
    Range in(cd.Fd(), dataOffset, m.compressedSize);

    // Decoder, background writer and file sink as the reader joins them for a large member.
    CallSignals stop;
    Fd fd(open((dir / "zeros").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    FileSink sink(fd.Get(), false, stop);
    DecodeBuffers buffers;
    DecodeResult r;
    uint32_t crc = 0;
    {
        BackgroundWriter writer(sink, buffers.out.size());
        Bytes copy;
        OutputSink out = [&](const uint8_t* p, size_t n) {
            if (p == buffers.out.data())
                return writer.Take(buffers.out, n);
            if (!buffers.piece.empty() && p >= buffers.piece.data() && p + n <= buffers.piece.data() + buffers.piece.size())
                return writer.Take(buffers.piece, static_cast<size_t>(p - buffers.piece.data()), n);
            copy.assign(p, p + n);
            return writer.Take(copy, n);
        };
        r = Decode(m.method, in, size, buffers, out, 1ull << 30);
        ASSERT_TRUE(writer.Finish());
        crc = writer.Crc();
    }
    ASSERT_EQ(r.status, DecodeStatus::Ok) << r.message;
    ASSERT_TRUE(sink.Finish());
    EXPECT_EQ(crc, m.crc);
    struct stat st {};
    ASSERT_EQ(fstat(fd.Get(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), size);
    // All of it a hole: nothing but zeros, and no room taken.
    EXPECT_EQ(lseek(fd.Get(), 0, SEEK_DATA), -1);
    EXPECT_EQ(errno, ENXIO);
}

}  // namespace
