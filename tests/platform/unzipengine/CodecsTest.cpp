// The engine's own decoders (Deflate64, PPMd, Shrink, Reduce, Implode), driven directly
// through Decode() of the engine's core: content and CRC against 7-Zip's output and the
// legacy corpus, hand-built streams for the variants no tool here writes, and damaged
// streams, which must give a damage error and never more output than declared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/unzipengine/CodecFixtures.h"
#include "decode/Decoder.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace codectest;
namespace fs = std::filesystem;

// Compressed bytes handed out in pieces of a fixed size, to reach the decoders' refill paths.
class PieceInput : public crvx::RawInput {
public:
    PieceInput(std::string data, size_t piece) : m_data(std::move(data)), m_piece(piece) {}
    long Read(uint8_t* p, size_t size) override
    {
        size_t n = std::min({size, m_piece, m_data.size() - m_at});
        std::memcpy(p, m_data.data() + m_at, n);
        m_at += n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return "read error"; }

private:
    std::string m_data;
    size_t m_piece;
    size_t m_at = 0;
};

struct Decoded {
    crvx::DecodeResult result;
    std::string output;
    size_t largestHandOver = 0;
};

constexpr uint64_t kPlentyOfMemory = 1ull << 30;

// outBuffer, when set, is the size of the shared output buffer (the PPMd decoder's blocks).
Decoded DecodeAll(uint16_t method, const std::string& compressed, uint64_t size, uint16_t flags = 0,
                  size_t piece = 1 << 20, uint64_t memoryLimit = kPlentyOfMemory, size_t outBuffer = 0)
{
    PieceInput in(compressed, piece);
    crvx::DecodeBuffers buffers;
    if (outBuffer != 0)
        buffers.out = crvx::Bytes(outBuffer);
    Decoded d;
    crvx::OutputSink sink = [&](const uint8_t* p, size_t n) {
        d.output.append(reinterpret_cast<const char*>(p), n);
        d.largestHandOver = std::max(d.largestHandOver, n);
        return true;
    };
    d.result = crvx::Decode(method, in, size, buffers, sink, memoryLimit, flags);
    return d;
}

// ---- Against 7-Zip ---------------------------------------------------------------------

struct SevenZipCase {
    const char* name;
    const char* method;  // 7-Zip's -mm= value
    uint16_t number;     // the method number it must write
    std::string (*make)(size_t, uint32_t);
    size_t size;
    int ppmdRestore = -1;  // the restoration method the PPMd header must name, when set
};

class SevenZipMembers : public ::testing::TestWithParam<SevenZipCase> {};

TEST_P(SevenZipMembers, DecodeToTheOriginalContentAndCrc)
{
    const SevenZipCase& c = GetParam();
    if (SevenZip().empty())
        GTEST_SKIP() << "7-Zip (7zz, package 7zip, installed by scripts/setup) not found";
    testzip::ScratchDir dir(c.name);
    const std::string content = c.make(c.size, 7);
    ASSERT_TRUE(SevenZipArchive(dir / "t.zip", content, c.method));
    std::optional<RawMember> raw = FirstMember(dir / "t.zip");
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->method, c.number);
    ASSERT_EQ(raw->size, content.size());
    ASSERT_EQ(raw->crc, Crc32(content));
    if (c.ppmdRestore >= 0) {
        ASSERT_GE(raw->data.size(), 2u);
        ASSERT_EQ(static_cast<uint8_t>(raw->data[1]) >> 4, c.ppmdRestore) << "7-Zip wrote another method";
    }

    Decoded d = DecodeAll(raw->method, raw->data, raw->size, raw->flags);
    ASSERT_EQ(d.result.status, crvx::DecodeStatus::Ok) << d.result.message;
    EXPECT_EQ(Crc32(d.output), raw->crc);
    EXPECT_TRUE(d.output == content);

    // The same stream trickling in a few bytes at a time decodes the same.
    Decoded slow = DecodeAll(raw->method, raw->data, raw->size, raw->flags, 7);
    ASSERT_EQ(slow.result.status, crvx::DecodeStatus::Ok) << slow.result.message;
    EXPECT_TRUE(slow.output == content);

    // PPMd decodes a block of the output buffer at a time, with the model's running state
    // held apart in between: small blocks put a block's end at every kind of symbol, the
    // model's restarts and cut-offs included.
    if (c.number == 98) {
        Decoded blocks = DecodeAll(raw->method, raw->data, raw->size, raw->flags, 1 << 20, kPlentyOfMemory, 61);
        ASSERT_EQ(blocks.result.status, crvx::DecodeStatus::Ok) << blocks.result.message;
        EXPECT_EQ(blocks.largestHandOver, 61u);
        EXPECT_TRUE(blocks.output == content);
    }
}

const SevenZipCase kSevenZipCases[] = {
    {"deflate64_text_small", "Deflate64", 9, Text, 100 * 1000},
    {"deflate64_repeats_fast", "Deflate64:x=1", 9, Repetitive, 3 << 20},
    {"deflate64_repeats_best", "Deflate64:x=9", 9, Repetitive, 3 << 20},
    {"deflate64_text_large", "Deflate64", 9, Text, 4 << 20},
    {"deflate64_mixed", "Deflate64", 9, Mixed, 600 * 1000},  // stored blocks among the rest
    {"ppmd_default", "PPMd", 98, Text, 200 * 1000},
    {"ppmd_order2_1m", "PPMd:o=2:mem=1m", 98, Text, 500 * 1000},
    // Small models fill long before 3 MiB: the model restarts (7-Zip's default) or, with
    // a=1, is cut off, many times.
    {"ppmd_order4_restart", "PPMd:o=4:mem=1m", 98, Repetitive, 3 << 20, 0},
    {"ppmd_order8_restart", "PPMd:o=8:mem=1m", 98, Text, 3 << 20, 0},
    {"ppmd_order8_cutoff", "PPMd:o=8:mem=1m:a=1", 98, Text, 3 << 20, 1},
    {"ppmd_order16_cutoff", "PPMd:o=16:mem=2m:a=1", 98, Repetitive, 3 << 20, 1},
    {"ppmd_order3_cutoff", "PPMd:o=3:mem=1m:a=1", 98, Mixed, 2 << 20, 1},
    {"ppmd_order8_24m", "PPMd:o=8:mem=24m", 98, Text, 2 << 20},
    {"ppmd_mixed", "PPMd:o=6", 98, Mixed, 600 * 1000},
};

void PrintTo(const SevenZipCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Codecs, SevenZipMembers, ::testing::ValuesIn(kSevenZipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The legacy corpus (old PKZIP) ------------------------------------------------------

TEST(LegacyMembers, DecodeToFirstTxt)
{
    fs::path corpus = CorpusDir();
    if (corpus.empty() || !fs::is_directory(corpus / "legacy"))
        GTEST_SKIP() << "the corpus (CORVEX_CORPUS_DIR with legacy/) is not here; nothing to check";
    std::ifstream f(corpus / "legacy/first.txt", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(Crc32(expected), 0x22957a6eu);
    const std::map<std::string, uint16_t> kArchives = {{"shrink.zip", 1}, {"reduce.zip", 5}, {"implode.zip", 6}};
    for (const auto& [file, method] : kArchives) {
        SCOPED_TRACE(file);
        std::optional<RawMember> raw = FirstMember(corpus / "legacy" / file);
        ASSERT_TRUE(raw);
        ASSERT_EQ(raw->method, method);
        for (size_t piece : {size_t{1} << 20, size_t{3}}) {
            Decoded d = DecodeAll(raw->method, raw->data, raw->size, raw->flags, piece);
            ASSERT_EQ(d.result.status, crvx::DecodeStatus::Ok) << d.result.message;
            EXPECT_EQ(Crc32(d.output), raw->crc);
            EXPECT_TRUE(d.output == expected);
        }
    }
}

// ---- Hand-built streams -------------------------------------------------------------------

// Bits least significant first, as all these formats store them.
class BitWriter {
public:
    void Put(uint32_t value, unsigned bits)
    {
        for (unsigned i = 0; i < bits; ++i) {
            if (m_used == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() = static_cast<char>(m_bytes.back() | (1 << m_used));
            m_used = (m_used + 1) & 7;
        }
    }
    // A Huffman or Shannon-Fano code: its first bit is its most significant one.
    void PutCode(uint32_t code, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;)
            Put((code >> i) & 1, 1);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    unsigned m_used = 0;
};

// The longest run at data[i] that repeats one at most maxDistance back, as {length, distance}
// (the nearest of equal ones); length 0 when none does.
std::pair<size_t, size_t> LongestMatch(const std::string& data, size_t i, size_t maxDistance, size_t maxLength)
{
    size_t bestLength = 0, bestDistance = 0;
    for (size_t d = 1; d <= std::min(i, maxDistance); ++d) {
        size_t n = 0;
        while (i + n < data.size() && n < maxLength && data[i + n] == data[i + n - d])
            ++n;
        if (n > bestLength) {
            bestLength = n;
            bestDistance = d;
        }
    }
    return {bestLength, bestDistance};
}

// A small Reduce encoder: DLE-coded back-references, then follower sets of every size from
// 0 to 32 (sizes 1 and 32 included), so every index width is used.
std::string Reduce(const std::string& data, unsigned factor)
{
    const unsigned lengthMask = 0xFFu >> factor;
    const size_t maxDistance = size_t{256} << factor;
    const size_t maxLength = lengthMask + 255 + 3;
    std::string stream;
    for (size_t i = 0; i < data.size();) {
        const auto [bestLength, bestDistance] = LongestMatch(data, i, maxDistance, maxLength);
        unsigned v = static_cast<unsigned>((bestDistance - 1) >> 8) << (8 - factor);
        // A length of 3 with no distance bits would read as an escaped DLE: not encodable.
        if (bestLength >= 3 && !(v == 0 && bestLength == 3)) {
            unsigned len = static_cast<unsigned>(bestLength - 3);
            stream += '\x90';
            if (len >= lengthMask) {
                stream += static_cast<char>(v | lengthMask);
                stream += static_cast<char>(len - lengthMask);
            } else {
                stream += static_cast<char>(v | len);
            }
            stream += static_cast<char>((bestDistance - 1) & 0xFF);
            i += bestLength;
        } else {
            if (static_cast<uint8_t>(data[i]) == 0x90) {
                stream += '\x90';
                stream += '\0';
            } else {
                stream += data[i];
            }
            ++i;
        }
    }
    // Follower sets: the most frequent followers of each byte, set j holding j % 33 of them.
    std::vector<std::vector<uint8_t>> sets(256);
    {
        std::vector<std::map<uint8_t, unsigned>> counts(256);
        uint8_t last = 0;
        for (char ch : stream) {
            ++counts[last][static_cast<uint8_t>(ch)];
            last = static_cast<uint8_t>(ch);
        }
        for (unsigned j = 0; j < 256; ++j) {
            std::vector<std::pair<unsigned, uint8_t>> byCount;
            for (auto [b, n] : counts[j])
                byCount.push_back({n, b});
            std::sort(byCount.rbegin(), byCount.rend());
            for (unsigned k = 0; k < 256 && sets[j].size() < j % 33; ++k) {
                uint8_t b = k < byCount.size() ? byCount[k].second : static_cast<uint8_t>(k * 7);
                if (std::find(sets[j].begin(), sets[j].end(), b) == sets[j].end())
                    sets[j].push_back(b);
            }
        }
    }
    BitWriter w;
    for (int j = 255; j >= 0; --j) {
        w.Put(static_cast<uint32_t>(sets[j].size()), 6);
        for (uint8_t b : sets[j])
            w.Put(b, 8);
    }
    uint8_t last = 0;
    for (char ch : stream) {
        uint8_t c = static_cast<uint8_t>(ch);
        const std::vector<uint8_t>& set = sets[last];
        if (set.empty()) {
            w.Put(c, 8);
        } else {
            auto it = std::find(set.begin(), set.end(), c);
            if (it == set.end()) {
                w.Put(1, 1);
                w.Put(c, 8);
            } else {
                unsigned bits = 1;  // an index always takes at least one bit
                while ((1u << bits) < set.size())
                    ++bits;
                w.Put(0, 1);
                w.Put(static_cast<uint32_t>(it - set.begin()), bits);
            }
        }
        last = c;
    }
    return w.Bytes();
}

TEST(ReduceFactors, RoundTripEveryFactor)
{
    const std::string data = Text(12000, 3) + std::string(700, 'x') + "\x90\x90" + Repetitive(3000, 5) +
                             Text(2000, 3);
    for (unsigned factor = 1; factor <= 4; ++factor) {
        SCOPED_TRACE(factor);
        std::string packed = Reduce(data, factor);
        ASSERT_LT(packed.size(), data.size());  // back-references were used
        Decoded d = DecodeAll(static_cast<uint16_t>(1 + factor), packed, data.size());
        ASSERT_EQ(d.result.status, crvx::DecodeStatus::Ok) << d.result.message;
        EXPECT_TRUE(d.output == data);
    }
}

// An Implode stream with even trees: with all lengths equal the codes run backwards, the
// last symbol getting all zeros (symbol s of 64 has code 63 - s).
std::string Implode(const std::string& data, bool bigWindow, bool literalTree)
{
    BitWriter w;
    auto evenTree = [&](unsigned symbols, unsigned length) {
        unsigned groups = symbols / 16;
        w.Put(groups - 1, 8);
        for (unsigned g = 0; g < groups; ++g)
            w.Put((15u << 4) | (length - 1), 8);
    };
    if (literalTree)
        evenTree(256, 8);
    evenTree(64, 6);
    evenTree(64, 6);
    const unsigned lowBits = bigWindow ? 7 : 6;
    const size_t maxDistance = size_t{64} << lowBits;
    const size_t minMatch = literalTree ? 3 : 2;
    const size_t maxLength = minMatch + 63 + 255;
    for (size_t i = 0; i < data.size();) {
        const auto [bestLength, bestDistance] = LongestMatch(data, i, maxDistance, maxLength);
        if (bestLength >= minMatch) {
            size_t dist = bestDistance - 1, len = bestLength - minMatch;
            w.Put(0, 1);
            w.Put(static_cast<uint32_t>(dist & ((1u << lowBits) - 1)), lowBits);
            w.PutCode(static_cast<uint32_t>(63 - (dist >> lowBits)), 6);
            w.PutCode(static_cast<uint32_t>(63 - std::min<size_t>(len, 63)), 6);
            if (len >= 63)
                w.Put(static_cast<uint32_t>(len - 63), 8);
            i += bestLength;
        } else {
            w.Put(1, 1);
            uint8_t c = static_cast<uint8_t>(data[i++]);
            if (literalTree)
                w.PutCode(255u - c, 8);
            else
                w.Put(c, 8);
        }
    }
    return w.Bytes();
}

TEST(ImplodeVariants, EveryWindowAndTreeCount)
{
    const std::string data = Text(20000, 9) + std::string(400, 'y') + Repetitive(6000, 2) + Text(9000, 9);
    for (bool bigWindow : {false, true})
        for (bool literalTree : {false, true}) {
            SCOPED_TRACE(testing::Message() << "8K window " << bigWindow << ", literal tree " << literalTree);
            std::string packed = Implode(data, bigWindow, literalTree);
            uint16_t flags = static_cast<uint16_t>((bigWindow ? 2 : 0) | (literalTree ? 4 : 0));
            Decoded d = DecodeAll(6, packed, data.size(), flags);
            ASSERT_EQ(d.result.status, crvx::DecodeStatus::Ok) << d.result.message;
            EXPECT_TRUE(d.output == data);
            // Read with the other window size, the same stream cannot give the same data.
            Decoded wrong = DecodeAll(6, packed, data.size(), static_cast<uint16_t>(flags ^ 2));
            EXPECT_FALSE(wrong.result.status == crvx::DecodeStatus::Ok && wrong.output == data);
        }
}

// A Shrink encoder: LZW from 9 to 13 bits, the code size raised (256,1) just before a code
// needs it, and partial clearing (256,2) when the table is full and every clearEvery codes.
// A clear is left out while the code just sent would be freed by it, since the next entry
// is built on that code.
std::string Shrink(const std::string& data, unsigned clearEvery)
{
    std::map<std::pair<unsigned, uint8_t>, unsigned> table;
    std::map<unsigned, std::pair<unsigned, uint8_t>> entries;
    unsigned size = 9, next = 257, sent = 0;
    BitWriter w;
    auto emit = [&](unsigned code) {
        while (code >= (1u << size)) {
            w.Put(256, size), w.Put(1, size);
            ++size;
        }
        w.Put(code, size);
        ++sent;
    };
    auto lowestFree = [&](unsigned from) {
        while (from < 8192 && entries.count(from))
            ++from;
        return from;
    };
    unsigned prefix = static_cast<uint8_t>(data[0]);
    for (size_t i = 1; i < data.size(); ++i) {
        uint8_t c = static_cast<uint8_t>(data[i]);
        if (auto it = table.find({prefix, c}); it != table.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        if (next > 8191 || (clearEvery && sent % clearEvery == 0)) {
            std::set<unsigned> parents;
            for (const auto& [code, entry] : entries)
                parents.insert(entry.first);
            if (prefix < 257 || parents.count(prefix)) {
                w.Put(256, size), w.Put(2, size);
                for (auto it = entries.begin(); it != entries.end();) {
                    if (parents.count(it->first)) {
                        ++it;
                    } else {
                        table.erase(it->second);
                        it = entries.erase(it);
                    }
                }
                next = lowestFree(257);
            }
        }
        if (next <= 8191) {
            table[{prefix, c}] = next;
            entries[next] = {prefix, c};
            next = lowestFree(next + 1);
        }
        prefix = c;
    }
    emit(prefix);
    return w.Bytes();
}

// The encoder's streams decode to the original, and 7-Zip, whose Shrink decoder is
// independent of ours, reads them the same: the clearing rules agree with PKZIP's.
TEST(ShrinkClearing, PartialClearsRoundTripAndAgreeWithSevenZip)
{
    std::mt19937 rng(1);
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) {
        std::string word;
        for (unsigned n = 2 + rng() % 5; n > 0; --n)
            word += static_cast<char>('a' + rng() % 10);
        words.push_back(word);
    }
    std::string data;
    while (data.size() < 200000)
        data += words[rng() % words.size()] + ' ';
    for (unsigned clearEvery : {0u, 97u, 1000u}) {
        SCOPED_TRACE(clearEvery);
        std::string packed = Shrink(data, clearEvery);
        Decoded d = DecodeAll(1, packed, data.size());
        ASSERT_EQ(d.result.status, crvx::DecodeStatus::Ok) << d.result.message;
        EXPECT_TRUE(d.output == data);
        if (SevenZip().empty())
            continue;  // the peer's check needs 7-Zip
        testzip::ScratchDir dir("shrink-peer");
        testzip::Member m = testzip::File("data.bin", "");
        m.precompressed = testzip::Precompressed{packed, data.size(), Crc32(data)};
        m.Claim({.method = 1});
        testzip::Archive zip;
        zip.Add(m);
        zip.WriteTo(dir / "t.zip");
        std::string cmd = SevenZip() + " x -y '-o" + (dir / "out").string() + "' '" + (dir / "t.zip").string() +
                          "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "7-Zip could not read the stream";
        std::ifstream f(dir / "out/data.bin", std::ios::binary);
        std::string peer((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(peer == data);
    }
}

// ---- Damaged and hostile streams ------------------------------------------------------------

std::string FixedBlock(const std::vector<std::pair<uint32_t, unsigned>>& codes)
{
    BitWriter w;
    w.Put(1, 1);  // final
    w.Put(1, 2);  // fixed codes
    for (auto [code, bits] : codes)
        w.PutCode(code, bits);
    return w.Bytes();
}

struct DamageCase {
    const char* name;
    uint16_t method;
    std::string stream;
    uint64_t size;
    crvx::DecodeStatus status;
    const char* messagePart;
    uint16_t flags = 0;
    uint64_t memoryLimit = kPlentyOfMemory;
};

std::vector<DamageCase> DamageCases()
{
    // Fixed-code pieces: literal 'a' (0x30 + 0x61, 8 bits), end of block (7 zero bits),
    // length 3 (code 257: 7 bits 0000001), distance code 0 (5 bits), length code 286 (8 bits).
    const std::pair<uint32_t, unsigned> a{0x30 + 'a', 8}, end{0, 7}, len3{1, 7}, dist1{0, 5}, len286{0xC6, 8};
    std::vector<DamageCase> v = {
        {"deflate64_block_type_3", 9, "\x07", 10, crvx::DecodeStatus::Damaged, "block type"},
        {"deflate64_stored_length_check", 9, std::string("\x01\x05\x00\x00\x00", 5), 5,
         crvx::DecodeStatus::Damaged, "length check"},
        {"deflate64_distance_before_start", 9, FixedBlock({len3, dist1, end}), 3,
         crvx::DecodeStatus::Damaged, "beyond the start"},
        {"deflate64_length_code_286", 9, FixedBlock({a, len286, dist1, end}), 10,
         crvx::DecodeStatus::Damaged, "length code"},
        {"deflate64_longer_than_declared", 9, FixedBlock({a, len3, dist1, end}), 2,
         crvx::DecodeStatus::Damaged, "longer"},
        {"deflate64_shorter_than_declared", 9, FixedBlock({a, len3, dist1, end}), 5,
         crvx::DecodeStatus::Damaged, "shorter"},
        {"deflate64_empty", 9, "", 1, crvx::DecodeStatus::Damaged, "ends too early"},
        // Dynamic block whose code-length code gives all 19 lengths 1: over-subscribed.
        {"deflate64_oversubscribed", 9, [] {
             BitWriter w;
             w.Put(1, 1), w.Put(2, 2), w.Put(0, 5), w.Put(0, 5), w.Put(15, 4);
             for (int i = 0; i < 19; ++i)
                 w.Put(1, 3);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "code length code"},
        {"ppmd_empty", 98, "", 10, crvx::DecodeStatus::Damaged, "ends too early"},
        {"ppmd_header_only", 98, std::string("\x07\x00", 2), 10, crvx::DecodeStatus::Damaged, "ends too early"},
        {"ppmd_order_1", 98, std::string("\x00\x00\x00\x00\x00\x00", 6), 10, crvx::DecodeStatus::Damaged, "order"},
        {"ppmd_restoration_3", 98, std::string("\x07\x30\x00\x00\x00\x00", 6), 10, crvx::DecodeStatus::Damaged,
         "restoration"},
        {"ppmd_freezing", 98, std::string("\x07\x20\x00\x00\x00\x00", 6), 10, crvx::DecodeStatus::Unsupported,
         "freezing"},
        // 256 MiB asked for where 64 MiB are allowed.
        {"ppmd_model_too_large", 98, std::string("\xf7\x0f\x00\x00\x00\x00", 6), 10, crvx::DecodeStatus::Damaged,
         "too much memory", 0, 64ull << 20},
        {"shrink_undefined_code", 1, [] {
             BitWriter w;
             w.Put('a', 9), w.Put(300, 9);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "not yet defined"},
        {"shrink_first_code_not_a_literal", 1, [] {
             BitWriter w;
             w.Put(257, 9);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "not yet defined"},
        {"shrink_unknown_control", 1, [] {
             BitWriter w;
             w.Put('a', 9), w.Put(256, 9), w.Put(3, 9);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "control"},
        {"shrink_code_size_beyond_13", 1, [] {
             BitWriter w;
             unsigned size = 9;
             w.Put('a', size);
             for (int i = 0; i < 5; ++i, ++size)
                 w.Put(256, size), w.Put(1, size);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "13 bits"},
        {"shrink_empty", 1, "", 10, crvx::DecodeStatus::Damaged, "ends too early"},
        {"reduce_follower_set_of_33", 5, [] {
             BitWriter w;
             w.Put(33, 6);
             return w.Bytes() + std::string(100, '\0');
         }(), 10, crvx::DecodeStatus::Damaged, "larger than 32"},
        {"reduce_index_beyond_set", 5, [] {
             BitWriter w;
             for (int j = 255; j >= 0; --j)
                 w.Put(j == 0 ? 3 : 0, 6);
             w.Put('x', 8), w.Put('y', 8), w.Put('z', 8);
             w.Put(0, 1), w.Put(3, 2);  // index 3 of a set of 3
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "index"},
        {"reduce_cut_short", 5, std::string(50, '\0'), 10, crvx::DecodeStatus::Damaged, "ends too early"},
        {"implode_tree_overruns", 6, [] {
             BitWriter w;
             w.Put(4, 8);  // 5 bytes of 16 lengths each: 80 of 64
             for (int i = 0; i < 5; ++i)
                 w.Put(0xF5, 8);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "length tree"},
        {"implode_tree_oversubscribed", 6, [] {
             BitWriter w;
             w.Put(3, 8);  // 64 lengths of 1 bit
             for (int i = 0; i < 4; ++i)
                 w.Put(0xF0, 8);
             return w.Bytes();
         }(), 10, crvx::DecodeStatus::Damaged, "length tree"},
        {"implode_empty", 6, "", 10, crvx::DecodeStatus::Damaged, "ends too early"},
    };
    return v;
}

TEST(DamagedStreams, GiveTheirErrorAndNoMoreThanDeclared)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {size_t{1} << 20, size_t{1}}) {
            Decoded d = DecodeAll(c.method, c.stream, c.size, c.flags, piece, c.memoryLimit);
            EXPECT_EQ(d.result.status, c.status) << d.result.message;
            EXPECT_NE(d.result.message.find(c.messagePart), std::string::npos) << d.result.message;
            EXPECT_LE(d.output.size(), c.size);
        }
    }
}

// Valid members with their data cut short, by a few bytes up to most of it, or the declared
// size raised: each is reported as damaged. (PPMd streams end with an end mark after the
// declared size; only its first bytes are needed, so a cut of one or two bytes can leave
// the content whole, checked by its CRC.)
TEST(DamagedStreams, TruncatedMembersOfEveryMethod)
{
    struct Source {
        const char* name;
        uint16_t method;
        uint16_t flags;
        std::string data;
        uint64_t size;
    };
    std::vector<Source> sources;
    const std::string text = Text(60000, 4);
    sources.push_back({"reduce", 3, 0, Reduce(text.substr(0, 8000), 2), 8000});
    sources.push_back({"implode", 6, 6, Implode(text.substr(0, 8000), true, true), 8000});
    if (!SevenZip().empty()) {
        testzip::ScratchDir dir("truncated");
        for (const char* method : {"Deflate64", "PPMd:o=6"}) {
            ASSERT_TRUE(SevenZipArchive(dir / "t.zip", text, method));
            std::optional<RawMember> raw = FirstMember(dir / "t.zip");
            ASSERT_TRUE(raw);
            sources.push_back({method, raw->method, raw->flags, raw->data, raw->size});
        }
    }
    fs::path corpus = CorpusDir();
    if (!corpus.empty())
        if (std::optional<RawMember> raw = FirstMember(corpus / "legacy/shrink.zip"))
            sources.push_back({"shrink", raw->method, raw->flags, raw->data, raw->size});
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(DecodeAll(s.method, s.data, s.size, s.flags).result.status, crvx::DecodeStatus::Ok);
        for (size_t cut : {size_t{3}, size_t{17}, s.data.size() / 2, s.data.size() - 3}) {
            SCOPED_TRACE(cut);
            Decoded d = DecodeAll(s.method, s.data.substr(0, s.data.size() - cut), s.size, s.flags);
            EXPECT_EQ(d.result.status, crvx::DecodeStatus::Damaged) << d.result.message;
            EXPECT_LE(d.output.size(), s.size);
        }
        Decoded more = DecodeAll(s.method, s.data, s.size + 1000, s.flags);
        EXPECT_EQ(more.result.status, crvx::DecodeStatus::Damaged) << more.result.message;
        EXPECT_LE(more.output.size(), s.size + 1000);
    }
}

}  // namespace
