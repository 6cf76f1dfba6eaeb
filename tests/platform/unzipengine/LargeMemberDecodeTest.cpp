// The decoders of large members against their serial or streaming forms: bzip2 blocks on
// several threads, multi-block XZ on liblzma's threads, small deflated members in one call,
// large ones in pieces, in order or on several threads.
// The same output, the same damage found, nothing more handed on than declared.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <span>
#include <string>

#include "directory/CentralDirectory.h"
#include "decode/Decoder.h"
#include "decode/BZip2Blocks.h"
#include "decode/ChunkedInflate.h"
#include "decode/ParallelBZip2.h"
#include "decode/ParallelInflate.h"
#include "tests/support/ArchiveBuilder.h"

namespace {

using namespace crvx;

// Text with words and lines, which each compressor shrinks a few times.
std::string Text(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"block", "stream", "member", "archive", "zero", "the", "of",
                                         "folder", "4096", "0x1f", "and", "window", "crc"};
    std::minstd_rand r(seed);
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        s += kWords[r() % (sizeof kWords / sizeof kWords[0])];
        s += r() % 9 == 0 ? '\n' : ' ';
    }
    s.resize(size);
    return s;
}

// Long runs of one byte between bits of text: bzip2 blocks that expand a hundredfold.
std::string Runs(size_t size)
{
    std::string s;
    std::minstd_rand r(7);
    while (s.size() < size) {
        s.append(200000 + r() % 100000, static_cast<char>('a' + r() % 3));
        s += Text(500, static_cast<uint32_t>(r()));
    }
    s.resize(size);
    return s;
}

std::string BZip2(const std::string& data, int level)
{
    std::string out(data.size() + data.size() / 50 + 4096, '\0');
    unsigned len = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(data.data()),
                                       static_cast<unsigned>(data.size()), level, 0, 0),
              BZ_OK);
    out.resize(len);
    return out;
}

using testzip::Noise;
using testzip::RawDeflate;

// An XZ stream of blocks of blockSize each (several when the data is larger).
std::string Xz(const std::string& data, uint64_t blockSize)
{
    lzma_mt mt{};
    mt.threads = 4;
    mt.block_size = blockSize;
    mt.preset = 1;
    mt.check = LZMA_CHECK_CRC64;
    lzma_stream s = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_stream_encoder_mt(&s, &mt), LZMA_OK);
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    s.next_in = reinterpret_cast<const uint8_t*>(data.data());
    s.avail_in = data.size();
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = out.size();
    lzma_ret rc;
    while ((rc = lzma_code(&s, LZMA_FINISH)) == LZMA_OK) {
    }
    EXPECT_EQ(rc, LZMA_STREAM_END);
    out.resize(s.total_out);
    lzma_end(&s);
    return out;
}

// Compressed bytes from memory in pieces of a given size; may fail after some bytes.
class MemoryInput : public RawInput {
public:
    MemoryInput(std::string data, size_t piece, size_t failAfter = SIZE_MAX)
        : m_data(std::move(data)), m_piece(piece), m_failAfter(failAfter)
    {
    }
    long Read(uint8_t* p, size_t n) override
    {
        if (m_at >= m_failAfter)
            return -1;
        n = std::min({n, m_piece, m_data.size() - m_at, m_failAfter - m_at});
        std::memcpy(p, m_data.data() + m_at, n);
        m_at += n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return "read error: the disk went away"; }

private:
    std::string m_data;
    size_t m_piece, m_failAfter, m_at = 0;
};

struct Decoded {
    DecodeResult result;
    std::string out;
};

Decoded DecodeAll(uint16_t method, std::string compressed, uint64_t declared, size_t piece = 1u << 20,
            size_t failAfter = SIZE_MAX, uint64_t memoryLimit = 1ull << 30, size_t stopAfter = SIZE_MAX)
{
    MemoryInput in(std::move(compressed), piece, failAfter);
    DecodeBuffers buffers;
    Decoded d;
    OutputSink sink = [&](const uint8_t* p, size_t n) {
        d.out.append(reinterpret_cast<const char*>(p), n);
        return d.out.size() < stopAfter;
    };
    d.result = Decode(method, in, declared, buffers, sink, memoryLimit);
    return d;
}

Decoded RunBZip2Parallel(std::string compressed, unsigned threads, size_t failAfter = SIZE_MAX)
{
    MemoryInput in(std::move(compressed), 1u << 20, failAfter);
    Decoded d;
    d.result = DecodeBZip2Parallel(in, threads, [&](const uint8_t* p, size_t n) {
        d.out.append(reinterpret_cast<const char*>(p), n);
        return true;
    });
    return d;
}

// ---- bzip2 -------------------------------------------------------------------------------

struct BZip2Case {
    const char* label;
    std::string (*data)();
    int level;
};

class BZip2Parallel : public ::testing::TestWithParam<BZip2Case> {};

// Many blocks, blocks at every bit offset, blocks whose output exceeds what is kept per
// block, a single block and an empty stream: the same bytes as the serial decoder.
TEST_P(BZip2Parallel, GivesTheSerialDecodersOutput)
{
    const BZip2Case& c = GetParam();
    const std::string data = c.data();
    const std::string packed = BZip2(data, c.level);
    for (unsigned threads : {2u, 5u}) {
        Decoded d = RunBZip2Parallel(packed, threads);
        ASSERT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
        EXPECT_TRUE(d.out == data) << c.label << ": " << d.out.size() << " of " << data.size() << " bytes";
    }
    // Through the method's entry, which picks threads for a large member.
    Decoded viaDecode = DecodeAll(MethodBZip2, packed, data.size());
    ASSERT_EQ(viaDecode.result.status, DecodeStatus::Ok) << viaDecode.result.message;
    EXPECT_TRUE(viaDecode.out == data);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BZip2Parallel,
    ::testing::Values(BZip2Case{"ManySmallBlocks", [] { return Text(6u << 20, 1); }, 1},
                      BZip2Case{"LargeBlocks", [] { return Text(5u << 20, 2); }, 9},
                      BZip2Case{"LongRuns", [] { return Runs(24u << 20); }, 9},
                      BZip2Case{"OneBlock", [] { return Text(50000, 3); }, 9},
                      BZip2Case{"Empty", [] { return std::string(); }, 9}),
    [](const auto& info) { return std::string(info.param.label); });

struct BZip2DamageCase {
    const char* label;
    void (*damage)(std::string& packed);
    DecodeStatus status;
};

class BZip2ParallelDamage : public ::testing::TestWithParam<BZip2DamageCase> {};

TEST_P(BZip2ParallelDamage, IsFoundAsTheSerialDecoderFindsIt)
{
    const BZip2DamageCase& c = GetParam();
    const std::string data = Text(3u << 20, 4);
    std::string packed = BZip2(data, 1);
    c.damage(packed);
    Decoded serial = DecodeAll(MethodBZip2, packed, data.size());  // too small for threads
    Decoded parallel = RunBZip2Parallel(packed, 4);
    EXPECT_EQ(parallel.result.status, c.status) << parallel.result.message;
    EXPECT_EQ(serial.result.status, c.status) << serial.result.message;
    // Never more than the member holds (what came out is thrown away with the member).
    EXPECT_LE(parallel.out.size(), data.size());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BZip2ParallelDamage,
    ::testing::Values(
        BZip2DamageCase{"FlippedByteInABlock", [](std::string& p) { p[p.size() / 2] ^= 0x10; }, DecodeStatus::Damaged},
        BZip2DamageCase{"CutBeforeTheEnd", [](std::string& p) { p.resize(p.size() * 2 / 3); }, DecodeStatus::Damaged},
        BZip2DamageCase{"CutInTheTrailer", [](std::string& p) { p.resize(p.size() - 3); }, DecodeStatus::Damaged},
        BZip2DamageCase{"StreamCrcAltered", [](std::string& p) { p[p.size() - 2] ^= 0x01; }, DecodeStatus::Damaged},
        BZip2DamageCase{"NoHeader", [](std::string& p) { p[2] = 'x'; }, DecodeStatus::Damaged},
        BZip2DamageCase{"BlockMagicDamaged", [](std::string& p) { p[5] ^= 0x40; }, DecodeStatus::Damaged}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BZip2ParallelEdges, ReadFailureStopsAndBytesAfterTheStreamAreIgnored)
{
    const std::string data = Text(3u << 20, 5);
    const std::string packed = BZip2(data, 1);
    Decoded failed = RunBZip2Parallel(packed, 3, packed.size() / 2);
    EXPECT_EQ(failed.result.status, DecodeStatus::ReadFailed);
    EXPECT_EQ(failed.result.message, "read error: the disk went away");

    Decoded trailing = RunBZip2Parallel(packed + "BZh9 and more bytes after the stream", 3);
    ASSERT_EQ(trailing.result.status, DecodeStatus::Ok) << trailing.result.message;
    EXPECT_TRUE(trailing.out == data);
}

TEST(BZip2ParallelEdges, OutputStopsAtTheDeclaredSizeOrWhenTheSinkStops)
{
    const std::string data = Text(6u << 20, 6);
    const std::string packed = BZip2(data, 1);
    Decoded longer = DecodeAll(MethodBZip2, packed, data.size() - 1);
    EXPECT_EQ(longer.result.status, DecodeStatus::Damaged);
    EXPECT_EQ(longer.result.message, "the data is longer than its header declares");
    EXPECT_LT(longer.out.size(), data.size());

    Decoded shorter = DecodeAll(MethodBZip2, packed, data.size() + 1);
    EXPECT_EQ(shorter.result.status, DecodeStatus::Damaged);
    EXPECT_EQ(shorter.result.message, "the data is shorter than its header declares");

    Decoded stopped = DecodeAll(MethodBZip2, packed, data.size(), 1u << 20, SIZE_MAX, 1ull << 30, 1u << 20);
    EXPECT_EQ(stopped.result.status, DecodeStatus::SinkStopped);
}

TEST(BZip2Blocks, MarkersAreFoundAtEveryBitOffset)
{
    for (unsigned shift = 0; shift < 8; ++shift) {
        // Zeros with a block magic at bit 100 + shift and an end magic 200 bits later.
        std::vector<uint8_t> data(64);
        auto put = [&](uint64_t bit, uint64_t value) {
            for (unsigned i = 0; i < 48; ++i)
                if ((value >> (47 - i)) & 1)
                    data[(bit + i) / 8] |= static_cast<uint8_t>(0x80u >> ((bit + i) % 8));
        };
        put(100 + shift, bzip2::kBlockMagic);
        put(300 + shift, bzip2::kEndMagic);
        std::vector<bzip2::Marker> found;
        bzip2::FindMarkers(data.data(), 0, (data.size() - 8) * 8, found);
        ASSERT_EQ(found.size(), 2u) << "shift " << shift;
        EXPECT_EQ(found[0].bit, 100 + shift);
        EXPECT_FALSE(found[0].end);
        EXPECT_EQ(found[1].bit, 300 + shift);
        EXPECT_TRUE(found[1].end);
        // A range that starts after the first marker finds only the second.
        found.clear();
        bzip2::FindMarkers(data.data(), 101 + shift, (data.size() - 8) * 8, found);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].end);
    }
}

// ---- XZ ----------------------------------------------------------------------------------

TEST(XzThreaded, ManyBlocksGiveTheDataAndDamageIsFound)
{
    const std::string data = Text(20u << 20, 8);
    const std::string packed = Xz(data, 1u << 20);
    for (uint64_t limit : {1ull << 30, 8ull << 20}) {  // the smaller allows no threads
        Decoded d = DecodeAll(MethodXz, packed, data.size(), 1u << 20, SIZE_MAX, limit);
        ASSERT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
        EXPECT_TRUE(d.out == data);
    }
    std::string damaged = packed;
    damaged[damaged.size() / 2] ^= 0x20;
    Decoded bad = DecodeAll(MethodXz, damaged, data.size());
    EXPECT_EQ(bad.result.status, DecodeStatus::Damaged);
    EXPECT_LT(bad.out.size(), data.size());

    Decoded cut = DecodeAll(MethodXz, packed.substr(0, packed.size() - 100), data.size());
    EXPECT_EQ(cut.result.status, DecodeStatus::Damaged);

    Decoded longer = DecodeAll(MethodXz, packed, data.size() - 10);
    EXPECT_EQ(longer.result.message, "the data is longer than its header declares");
}

// ---- deflate in one call -----------------------------------------------------------------

struct WholeCase {
    const char* label;
    size_t size;
    int64_t declaredDelta;   // declared size minus the true one
    std::string (*after)();  // bytes after the stream
    void (*damage)(std::string&);
    DecodeStatus status;
    const char* message;
};

class DeflateWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(DeflateWhole, ChecksLikeTheStreamingDecoder)
{
    const WholeCase& c = GetParam();
    const std::string data = Text(c.size, 9);
    std::string packed = RawDeflate(data) + c.after();
    c.damage(packed);
    const uint64_t declared = static_cast<uint64_t>(static_cast<int64_t>(data.size()) + c.declaredDelta);
    for (size_t piece : {size_t{1000}, size_t{1} << 20}) {
        Decoded d = DecodeAll(MethodDeflated, packed, declared, piece);
        EXPECT_EQ(d.result.status, c.status) << c.label << ": " << d.result.message;
        EXPECT_EQ(d.result.message, c.message);
        if (c.status == DecodeStatus::Ok) {
            EXPECT_TRUE(d.out == data);
        }
        EXPECT_LE(d.out.size(), declared);
    }
}

std::string Nothing() { return {}; }
void Intact(std::string&) {}

INSTANTIATE_TEST_SUITE_P(
    Members, DeflateWhole,
    ::testing::Values(
        WholeCase{"Exact", 300000, 0, Nothing, Intact, DecodeStatus::Ok, ""},
        WholeCase{"Tiny", 10, 0, Nothing, Intact, DecodeStatus::Ok, ""},
        WholeCase{"LargestDecodedWhole", 4u << 20, 0, Nothing, Intact, DecodeStatus::Ok, ""},
        WholeCase{"JustAboveStreams", (4u << 20) + 1, 0, Nothing, Intact, DecodeStatus::Ok, ""},
        WholeCase{"BytesAfterTheStream", 300000, 0, [] { return std::string(5000, 'x'); }, Intact,
                  DecodeStatus::Ok, ""},
        WholeCase{"FarMoreBytesAfterTheStream", 3000, 0, [] { return std::string(100000, 'x'); }, Intact,
                  DecodeStatus::Ok, ""},
        WholeCase{"DeclaredTooSmall", 300000, -1, Nothing, Intact, DecodeStatus::Damaged,
                  "the data is longer than its header declares"},
        WholeCase{"DeclaredTooLarge", 300000, 1, Nothing, Intact, DecodeStatus::Damaged,
                  "the data is shorter than its header declares"},
        WholeCase{"BadBlockType", 300000, 0, Nothing, [](std::string& p) { p[0] = static_cast<char>(0x07); },
                  DecodeStatus::Damaged, "bad deflate data"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DeflateWholeEdges, CutShortOrUnreadableInputFails)
{
    const std::string data = Text(200000, 10);
    const std::string packed = RawDeflate(data);
    Decoded cut = DecodeAll(MethodDeflated, packed.substr(0, packed.size() / 2), data.size());
    EXPECT_EQ(cut.result.status, DecodeStatus::Damaged);
    EXPECT_TRUE(cut.out.empty());
    Decoded failed = DecodeAll(MethodDeflated, packed, data.size(), 1000, packed.size() / 2);
    EXPECT_EQ(failed.result.status, DecodeStatus::ReadFailed);
    EXPECT_EQ(failed.result.message, "read error: the disk went away");
}

// ---- deflate in pieces ---------------------------------------------------------------------

// zlib's streaming result on the same bytes: what the pieces must agree with.
struct Reference {
    bool ok;
    std::string out;
};

Reference ZlibInflate(const std::string& packed)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    Reference r{false, {}};
    std::string buffer(1 << 20, '\0');
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        r.out.append(buffer, 0, buffer.size() - z.avail_out);
    } while (rc == Z_OK);
    r.ok = rc == Z_STREAM_END;
    inflateEnd(&z);
    return r;
}

struct PiecesCase {
    const char* label;
    std::string (*data)();
    int level;
    int strategy;
};

class DeflatePieces : public ::testing::TestWithParam<PiecesCase> {};

// Dynamic blocks (the pieces' own path), stored blocks of random data, fixed codes only,
// runs that overflow a piece's output, and data that switches between them: zlib's output.
TEST_P(DeflatePieces, GiveZlibsOutput)
{
    const PiecesCase& c = GetParam();
    const std::string data = c.data();
    const std::string packed = RawDeflate(data, c.level, c.strategy);
    Decoded d = DecodeAll(MethodDeflated, packed, data.size());
    ASSERT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
    EXPECT_TRUE(d.out == data) << d.out.size() << " of " << data.size() << " bytes";
}

std::string Mixed()
{
    std::mt19937 r(3);
    std::string s;
    for (int i = 0; i < 3; ++i) {
        s += Text(3u << 20, static_cast<uint32_t>(i));
        std::string noise(1u << 20, '\0');
        for (char& ch : noise)
            ch = static_cast<char>(r());
        s += noise;
        s.append(static_cast<size_t>(r() % (24u << 20)), '\0');
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DeflatePieces,
    ::testing::Values(PiecesCase{"FastestLevel", [] { return Text(16u << 20, 11); }, 1, Z_DEFAULT_STRATEGY},
                      PiecesCase{"DefaultLevel", [] { return Text(16u << 20, 12); }, 6, Z_DEFAULT_STRATEGY},
                      PiecesCase{"BestLevel", [] { return Text(6u << 20, 13); }, 9, Z_DEFAULT_STRATEGY},
                      PiecesCase{"HuffmanOnly", [] { return Text(8u << 20, 14); }, 6, Z_HUFFMAN_ONLY},
                      PiecesCase{"FixedCodesOnly", [] { return Text(8u << 20, 15); }, 6, Z_FIXED},
                      PiecesCase{"LongRuns", [] { return Runs(64u << 20); }, 6, Z_DEFAULT_STRATEGY},
                      PiecesCase{"TextNoiseAndZeros", Mixed, 6, Z_DEFAULT_STRATEGY}),
    [](const auto& info) { return std::string(info.param.label); });

struct PiecesDamageCase {
    const char* label;
    void (*damage)(std::string&);
};

class DeflatePiecesDamage : public ::testing::TestWithParam<PiecesDamageCase> {};

// Whatever the damage, the pieces find what zlib finds: the same output when zlib accepts
// the bytes, a failure (with the declared size holding) when it does not.
TEST_P(DeflatePiecesDamage, AgreeWithZlib)
{
    const std::string data = Text(10u << 20, 16);
    std::string packed = RawDeflate(data, 6, Z_DEFAULT_STRATEGY);
    GetParam().damage(packed);
    const Reference ref = ZlibInflate(packed);
    Decoded d = DecodeAll(MethodDeflated, packed, data.size());
    if (ref.ok && ref.out.size() == data.size()) {
        EXPECT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
        EXPECT_TRUE(d.out == ref.out);
    } else {
        EXPECT_EQ(d.result.status, DecodeStatus::Damaged) << d.result.message;
        EXPECT_LE(d.out.size(), data.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DeflatePiecesDamage,
    ::testing::Values(
        PiecesDamageCase{"FlippedEarly", [](std::string& p) { p[1000] ^= 0x55; }},
        PiecesDamageCase{"FlippedInTheMiddle", [](std::string& p) { p[p.size() / 2] ^= 0x08; }},
        PiecesDamageCase{"FlippedNearTheEnd", [](std::string& p) { p[p.size() - 50] ^= 0x81; }},
        PiecesDamageCase{"CutInTheMiddle", [](std::string& p) { p.resize(p.size() / 2); }},
        PiecesDamageCase{"CutBeforeTheLastByte", [](std::string& p) { p.resize(p.size() - 1); }},
        PiecesDamageCase{"ZerosFromTheMiddleOn",
                         [](std::string& p) { std::fill(p.begin() + static_cast<ptrdiff_t>(p.size() / 2), p.end(), '\0'); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DeflatePiecesEdges, DeclaredSizesHoldAndTheMessagesAreZlibs)
{
    const std::string data = Text(10u << 20, 17);
    const std::string packed = RawDeflate(data);
    Decoded longer = DecodeAll(MethodDeflated, packed, data.size() - 1);
    EXPECT_EQ(longer.result.message, "the data is longer than its header declares");
    EXPECT_LT(longer.out.size(), data.size());
    Decoded shorter = DecodeAll(MethodDeflated, packed, data.size() + 1);
    EXPECT_EQ(shorter.result.message, "the data is shorter than its header declares");
    Decoded cut = DecodeAll(MethodDeflated, packed.substr(0, packed.size() - 1000), data.size());
    EXPECT_EQ(cut.result.message, "the compressed data ends too early");
    Decoded failed = DecodeAll(MethodDeflated, packed, data.size(), 1u << 20, packed.size() / 2);
    EXPECT_EQ(failed.result.status, DecodeStatus::ReadFailed);
}

// Bytes after the final block are ignored, as zlib ignores them, however many there are.
TEST(DeflatePiecesEdges, BytesAfterTheFinalBlockAreIgnored)
{
    const std::string data = Text(6u << 20, 20);
    std::string junk;
    for (int i = 0; i < 4; ++i)
        junk += RawDeflate(Text(1u << 20, 30 + static_cast<uint32_t>(i)));  // block starts in plenty
    Decoded d = DecodeAll(MethodDeflated, RawDeflate(data) + junk, data.size());
    ASSERT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
    EXPECT_TRUE(d.out == data);
}

TEST(DeflateBlockHeaders, TrueStartsPassAndRandomBitsRarelyDo)
{
    const std::string packed = RawDeflate(Text(100000, 18)) + std::string(16, '\0');
    const auto* bytes = reinterpret_cast<const uint8_t*>(packed.data());
    EXPECT_TRUE(deflateblocks::LooksLikeDynamicBlock(bytes, 0, (packed.size() - 8) * 8));
    std::mt19937 r(19);
    std::vector<uint8_t> noise(1u << 16);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(r());
    size_t passed = 0;
    for (uint64_t bit = 0; bit < (noise.size() - 1024) * 8; ++bit)
        passed += deflateblocks::LooksLikeDynamicBlock(noise.data(), bit, (noise.size() - 8) * 8);
    EXPECT_LT(passed, 5u) << "of " << (noise.size() - 1024) * 8 << " random positions";
}

// ---- deflate on several threads ---------------------------------------------------------

// Raw deflate of parts, each at its own level (0: stored blocks) and strategy, in one stream.
struct Part {
    std::string data;
    int level;
    int strategy = Z_DEFAULT_STRATEGY;
};

std::string RawDeflateParts(const std::vector<Part>& parts)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, parts.front().level, Z_DEFLATED, -MAX_WBITS, 8, parts.front().strategy), Z_OK);
    size_t total = 0;
    for (const Part& part : parts)
        total += part.data.size();
    std::string out(deflateBound(&z, total) + 1024 * parts.size(), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(deflateParams(&z, parts[i].level, parts[i].strategy), Z_OK);
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(parts[i].data.data()));
        z.avail_in = static_cast<uInt>(parts[i].data.size());
        const int flush = i + 1 == parts.size() ? Z_FINISH : Z_NO_FLUSH;
        const int rc = deflate(&z, flush);
        EXPECT_EQ(rc, flush == Z_FINISH ? Z_STREAM_END : Z_OK);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bytes of every value from a small vocabulary of 8-byte tokens: compresses with dynamic
// blocks, and half its literals are 0x80 and above, like the window bytes that stand for
// positions.
std::string Binary(size_t size, uint32_t seed)
{
    std::mt19937 r(seed);
    std::vector<std::string> tokens(300);
    for (std::string& t : tokens)
        for (int i = 0; i < 8; ++i)
            t += static_cast<char>(r());
    std::string s;
    s.reserve(size + 8);
    while (s.size() < size)
        s += r() % 5 == 0 ? std::string(1, static_cast<char>(r())) : tokens[r() % tokens.size()];
    s.resize(size);
    return s;
}

// What the parallel decoder wrote, where, and what it said.
struct Placed {
    DecodeResult result;
    std::string out;    // by offset
    uint64_t bytes = 0; // written, in all (what a sink counts as done)
    std::vector<uint8_t> times;  // how often each offset was written
    bool outside = false;
    OffsetOutput offsets;

    // Offsets written more than once.
    uint64_t Rewritten() const
    {
        return static_cast<uint64_t>(std::count_if(times.begin(), times.end(), [](uint8_t t) { return t > 1; }));
    }
};

Placed RunInflateParallel(std::string packed, uint64_t declared, unsigned threads, size_t failAfter = SIZE_MAX,
                          uint64_t stopAfter = UINT64_MAX)
{
    MemoryInput in(std::move(packed), 1u << 20, failAfter);
    Placed d;
    d.out.assign(static_cast<size_t>(declared), '\0');
    d.times.assign(static_cast<size_t>(declared), 0);
    std::mutex mutex;
    d.offsets.write = [&](uint64_t at, const uint8_t* p, size_t n) {
        std::lock_guard lock(mutex);
        if (at > declared || n > declared - at) {
            d.outside = true;
            return false;
        }
        std::memcpy(d.out.data() + at, p, n);
        for (uint8_t& t : std::span(d.times).subspan(static_cast<size_t>(at), n))
            t = static_cast<uint8_t>(std::min(t + 1, 2));
        d.bytes += n;
        return d.bytes < stopAfter;
    };
    // Small pieces, so that a few MiB make dozens.
    d.result = InflateParallel(in, declared, threads, d.offsets, 64u << 10);
    return d;
}

uint32_t Crc(const std::string& s)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

struct ParallelCase {
    const char* label;
    std::string (*packed)(std::string& data);
};

class DeflateOnThreads : public ::testing::TestWithParam<ParallelCase> {};

// Each kind of stream gives, on several threads, the bytes and CRC the decoder in order
// gives, every byte written once.
TEST_P(DeflateOnThreads, GivesTheInOrderDecodersBytesAndCrc)
{
    std::string data;
    const std::string packed = GetParam().packed(data);
    Decoded serial = DecodeAll(MethodDeflated, packed, data.size());
    ASSERT_EQ(serial.result.status, DecodeStatus::Ok) << serial.result.message;
    ASSERT_TRUE(serial.out == data);
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Placed d = RunInflateParallel(packed, data.size(), threads);
        ASSERT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
        EXPECT_FALSE(d.outside);
        EXPECT_EQ(d.bytes, data.size());
        EXPECT_TRUE(d.out == serial.out) << "differs first at " << std::mismatch(d.out.begin(), d.out.end(), serial.out.begin()).first - d.out.begin();
        EXPECT_TRUE(d.offsets.used);
        EXPECT_EQ(d.offsets.crc, Crc(serial.out));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DeflateOnThreads,
    ::testing::Values(
        ParallelCase{"Text", [](std::string& d) { return RawDeflate(d = Text(6u << 20, 40)); }},
        ParallelCase{"TextBestLevel", [](std::string& d) { return RawDeflate(d = Text(4u << 20, 41), 9); }},
        ParallelCase{"BinaryBytesOfEveryValue", [](std::string& d) { return RawDeflate(d = Binary(5u << 20, 42)); }},
        // Stored blocks of noise between text: pieces that find no block start run on.
        ParallelCase{"StoredBlocksBetween",
                     [](std::string& d) {
                         const std::string a = Text(2u << 20, 43), b = Noise(600u << 10, 44), c = Text(2u << 20, 45);
                         d = a + b + c;
                         return RawDeflateParts({{a, 6}, {b, 0}, {c, 6}});
                     }},
        // Fixed-code blocks only: no block start to be found, the whole stream is one piece.
        ParallelCase{"FixedBlocksOnly", [](std::string& d) { return RawDeflate(d = Text(3u << 20, 46), 6, Z_FIXED); }},
        ParallelCase{"FixedBlocksBetween",
                     [](std::string& d) {
                         const std::string a = Text(2u << 20, 47), b = Text(1u << 20, 48), c = Binary(2u << 20, 49);
                         d = a + b + c;
                         return RawDeflateParts({{a, 6}, {b, 6, Z_FIXED}, {c, 6}});
                     }},
        // Runs whose pieces make far more output than a piece's buffers hold.
        ParallelCase{"LongRuns", [](std::string& d) { return RawDeflate(d = Runs(12u << 20)); }},
        ParallelCase{"TextNoiseAndZeros", [](std::string& d) { return RawDeflate(d = Mixed()); }}),
    [](const auto& info) { return std::string(info.param.label); });

// A stored block that holds another deflate stream: its block headers look like true ones,
// and a piece that starts or ends at one fails. The member goes on in order from the last
// good piece and still comes out whole.
TEST(DeflateOnThreadsEdges, AFalseBlockStartIsOvercome)
{
    const std::string inner = RawDeflate(Text(1u << 20, 50));
    const std::string a = Text(3u << 20, 51), c = Text(3u << 20, 52);
    const std::string data = a + inner + c;
    const std::string packed = RawDeflateParts({{a, 6}, {inner, 0}, {c, 6}});
    // The inner stream's first header, as stored, passes for a block start.
    const size_t at = packed.find(inner.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    std::vector<uint8_t> bytes(packed.begin(), packed.end());
    bytes.resize(bytes.size() + 16);
    EXPECT_EQ(deflateblocks::FindDynamicBlock(bytes.data(), at * 8, at * 8 + 1, packed.size() * 8), at * 8);
    Placed d = RunInflateParallel(packed, data.size(), 4);
    ASSERT_EQ(d.result.status, DecodeStatus::Ok) << d.result.message;
    EXPECT_TRUE(d.out == data);
    EXPECT_EQ(d.offsets.crc, Crc(data));
}

struct ParallelDamageCase {
    const char* label;
    void (*damage)(std::string&);
    int64_t declaredDelta;
};

class DeflateOnThreadsDamage : public ::testing::TestWithParam<ParallelDamageCase> {};

// Damage anywhere, and declared sizes that do not hold: the result and the message of the
// decoder in order, nothing written beyond the declared size, and no byte written (so
// counted as done) twice, also where zlib went on from a failed piece and met the damage.
TEST_P(DeflateOnThreadsDamage, IsFoundAsTheInOrderDecoderFindsIt)
{
    const ParallelDamageCase& c = GetParam();
    const std::string data = Text(6u << 20, 53);
    std::string packed = RawDeflate(data);
    c.damage(packed);
    const uint64_t declared = static_cast<uint64_t>(static_cast<int64_t>(data.size()) + c.declaredDelta);
    Decoded serial = DecodeAll(MethodDeflated, packed, declared);
    for (unsigned threads : {2u, 6u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Placed d = RunInflateParallel(packed, declared, threads);
        EXPECT_EQ(d.result.status, serial.result.status) << d.result.message;
        EXPECT_EQ(d.result.message, serial.result.message);
        EXPECT_FALSE(d.outside);
        EXPECT_EQ(d.Rewritten(), 0u);
        if (serial.result.status == DecodeStatus::Ok) {
            EXPECT_TRUE(d.out == serial.out);
            EXPECT_EQ(d.offsets.crc, Crc(serial.out));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DeflateOnThreadsDamage,
    ::testing::Values(
        ParallelDamageCase{"FlippedInAMiddlePiece", [](std::string& p) { p[p.size() / 2] ^= 0x08; }, 0},
        ParallelDamageCase{"FlippedEarly", [](std::string& p) { p[3000] ^= 0x55; }, 0},
        ParallelDamageCase{"FlippedNearTheEnd", [](std::string& p) { p[p.size() - 40] ^= 0x81; }, 0},
        ParallelDamageCase{"ZerosFromTheMiddleOn",
                           [](std::string& p) {
                               std::fill(p.begin() + static_cast<ptrdiff_t>(p.size() / 2), p.end(), '\0');
                           },
                           0},
        // Bytes no stream can hold, a little way into pieces: zlib, going on from the piece
        // that failed there, writes the blocks before them, then finds the damage.
        ParallelDamageCase{"OnesEarly", [](std::string& p) { p.replace(p.size() / 7, 16, std::string(16, '\xff')); }, 0},
        ParallelDamageCase{"OnesPastTheMiddle",
                           [](std::string& p) { p.replace(p.size() / 2 + 40000, 16, std::string(16, '\xff')); }, 0},
        ParallelDamageCase{"NoiseAtTheStart", [](std::string& p) { p.replace(5000, 4096, Noise(4096, 59)); }, 0},
        ParallelDamageCase{"CutInTheMiddle", [](std::string& p) { p.resize(p.size() / 2); }, 0},
        ParallelDamageCase{"CutBeforeTheLastByte", [](std::string& p) { p.resize(p.size() - 1); }, 0},
        ParallelDamageCase{"DeclaredOneShort", [](std::string&) {}, -1},
        ParallelDamageCase{"DeclaredHalf", [](std::string&) {}, -(3 << 20)},
        ParallelDamageCase{"DeclaredOneMore", [](std::string&) {}, 1},
        ParallelDamageCase{"BytesAfterTheFinalBlock", [](std::string& p) { p += RawDeflate(Text(1u << 20, 54)); }, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DeflateOnThreadsEdges, AStopOrAReadFailureEndsTheMemberPromptly)
{
    const std::string data = Text(8u << 20, 55);
    const std::string packed = RawDeflate(data);
    Placed stopped = RunInflateParallel(packed, data.size(), 6, SIZE_MAX, 1u << 20);
    EXPECT_EQ(stopped.result.status, DecodeStatus::SinkStopped);
    // The pieces already under way may still be written, no more.
    EXPECT_LT(stopped.bytes, data.size() / 2);

    Placed failed = RunInflateParallel(packed, data.size(), 6, packed.size() / 2);
    EXPECT_EQ(failed.result.status, DecodeStatus::ReadFailed);
    EXPECT_EQ(failed.result.message, "read error: the disk went away");
    EXPECT_LT(failed.bytes, data.size());
}

TEST(DeflateBlockHeaders, TheQuickSearchFindsWhatTheFullCheckFinds)
{
    // Every candidate the full check passes in the first 64 KiB of noise and of a deflate
    // stream, and no other, in order.
    for (const std::string& s : {Noise(1u << 16, 56), RawDeflate(Text(200000, 57), 1)}) {
        std::vector<uint8_t> bytes(s.begin(), s.end());
        bytes.resize(bytes.size() + 16);
        const uint64_t end = s.size() * 8, upTo = std::min<uint64_t>(end - 4096 * 8, 1u << 19);
        uint64_t from = 0;
        for (uint64_t bit = 0; bit < upTo; ++bit) {
            if (!deflateblocks::LooksLikeDynamicBlock(bytes.data(), bit, end))
                continue;
            EXPECT_EQ(deflateblocks::FindDynamicBlock(bytes.data(), from, upTo, end), bit);
            from = bit + 1;
        }
        EXPECT_EQ(deflateblocks::FindDynamicBlock(bytes.data(), from, upTo, end), upTo);
    }
}

}  // namespace
