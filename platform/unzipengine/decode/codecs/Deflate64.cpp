/*
 * Decodes a Deflate64 stream block by block into one buffer that is both the 64 KiB history for
 * matches and the queue of output for the sink. Run reads each block header and hands over to
 * Stored, Fixed or Dynamic; the last two build the Huffman tables and end in Codes, which decodes
 * the symbols. They share the input, the bit reader and m_pos, and a block starts with m_pos below
 * kWindow + kChunk. Running out of input is not noticed at once: zeros are decoded until a check
 * finds them, and Problem then picks the cause to report.
 */
#include "decode/codecs/Deflate64.h"

#include <cstring>
#include <memory>

#include "decode/codecs/CodecInput.h"
#include "decode/codecs/HuffmanTable.h"

namespace crvx::codecs {

namespace {

// The farthest distance the tables below can give: 49153 plus 14 extra bits, 49153 + 16383 =
// 65536.
constexpr size_t kWindow = 64 * 1024;
// Length base 3 plus 16 extra bits: 3 + 65535.
constexpr unsigned kMaxMatch = 65538;
// Output piles up behind the window until this much is pending, then goes to the sink.
constexpr size_t kChunk = 1024 * 1024;
// Match copies write in 8-byte steps and may run up to 7 bytes past their end.
constexpr size_t kSlack = 16;
// Covers the worst case: a match that starts at kWindow + kChunk - 1, the last position Codes lets
// through without a flush, adds kMaxMatch bytes and then the copy's overshoot.
constexpr size_t kOutSize = kWindow + kChunk + kMaxMatch + kSlack;

constexpr unsigned kLitLenRoot = 11;
constexpr unsigned kDistRoot = 9;

// Length codes 257..285; 285 is where Deflate64 differs from deflate (16 extra bits).
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
// Code 266 has index 9: base 13 and one extra bit, so length 13 or 14.
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Distance codes 0..31; 30 and 31 exist only in Deflate64.
constexpr uint32_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

class Inflater {
public:
    Inflater(RawInput& in, uint64_t expectedSize, DecodeBuffers& b, const OutputSink& sink)
        : m_input(in, b.in), m_bits(m_input), m_out(expectedSize, sink), m_buffer(new uint8_t[kOutSize])
    {
    }

    DecodeResult Run();

private:
    DecodeResult Fixed();
    DecodeResult Dynamic();
    DecodeResult Stored();
    DecodeResult Codes();
    // Hands the pending output to the sink and keeps the last window for later matches.
    bool Flush();
    DecodeResult Problem(const char* why);

    InputBuffer m_input;
    BitReader m_bits;
    CappedOutput m_out;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_pos = 0;      // next byte to write in m_buffer
    size_t m_flushed = 0;  // bytes of m_buffer already given to the sink
    // While this is 0 the buffer still begins with the first output byte, which Codes relies on to
    // judge a distance.
    uint64_t m_dropped = 0;  // output bytes no longer in m_buffer
    bool m_stopped = false;  // Flush failed: m_out says why
    HuffmanTable m_litLen;
    HuffmanTable m_dist;
};

// Ranks the causes: a sink that stopped, then input that failed or ended, then output m_out
// refused, then the data itself. Callers pass an empty reason only when Flush failed or the input
// is Broken, so it does not reach the last message.
DecodeResult Inflater::Problem(const char* why)
{
    if (m_stopped && m_out.Stopped().status == DecodeStatus::SinkStopped)
        return m_out.Stopped();
    // Zeros read past the end explain any later fault: the member is cut short.
    if (m_input.Broken() || m_bits.Overran())
        return InputProblem(m_input);
    if (m_stopped)
        return m_out.Stopped();
    return Damaged(std::string("bad Deflate64 data (") + why + ")");
}

bool Inflater::Flush()
{
    if (!m_out.Put(m_buffer.get() + m_flushed, m_pos - m_flushed)) {
        m_stopped = true;
        return false;
    }
    m_flushed = m_pos;
    // With m_pos at 1114112 (kWindow + kChunk), the last 65536 bytes move to the front, m_dropped
    // grows by 1048576 and writing goes on at 65536. A fill of up to kWindow + kChunk / 2,
    // possible at the end of the member, stays in place.
    if (m_pos > kWindow + kChunk / 2) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos - kWindow, kWindow);
        m_dropped += m_pos - kWindow;
        m_pos = m_flushed = kWindow;
    }
    return true;
}

DecodeResult Inflater::Run()
{
    for (;;) {
        if (m_input.Broken())
            return Problem("");
        m_bits.Refill();
        // The header is three bits, lowest first: 101 gives final 1 and type 2 (binary 10).
        unsigned final = m_bits.Take(1);
        unsigned type = m_bits.Take(2);
        DecodeResult r;
        switch (type) {
        case 0: r = Stored(); break;
        case 1: r = Fixed(); break;
        case 2: r = Dynamic(); break;
        default: return Problem("unknown block type");
        }
        if (r.status != DecodeStatus::Ok)
            return r;
        if (final)
            break;
    }
    // Padding zeros can also decode to a proper end, so the bits used are compared with the real
    // input before the last output goes out.
    if (m_bits.Overran())
        return InputProblem(m_input);
    if (!Flush())
        return Problem("");
    return m_out.Finish();
}

DecodeResult Inflater::Stored()
{
    m_bits.AlignToByte();
    unsigned len = m_bits.Take(16);
    unsigned nlen = m_bits.Take(16);
    // The second field is the complement of the first: 5 comes with 0xfffa. Two zero fields, as
    // read past the end, fail here, and Problem reports the missing input.
    if (len != (~nlen & 0xffff))
        return Problem("stored block length check failed");
    // Whatever is still in the bit buffer comes first, then straight from the input.
    while (len > 0 && m_bits.Count() >= 8) {
        m_buffer[m_pos++] = static_cast<uint8_t>(m_bits.Take(8));
        --len;
    }
    // The bit buffer may hold a copy of bytes beyond what it counts; they are read directly now.
    m_bits.Restore(0, 0);
    while (len > 0) {
        if (m_pos >= kWindow + kChunk && !Flush())
            return Problem("");
        if (m_input.Pos() == m_input.End())
            m_input.Fill();
        if (m_input.Broken())
            return Problem("");
        // The last bound keeps the copy inside the buffer. None of the three can be 0 here, so
        // each turn makes progress.
        size_t n = std::min<size_t>({len, static_cast<size_t>(m_input.End() - m_input.Pos()),
                                     kWindow + kChunk + kMaxMatch - m_pos});
        std::memcpy(m_buffer.get() + m_pos, m_input.Pos(), n);
        m_input.Advance(n);
        m_pos += n;
        len -= static_cast<unsigned>(n);
    }
    if (m_bits.Overran())
        return InputProblem(m_input);
    // Leaves m_pos below kWindow + kChunk, the room the next block counts on.
    if (m_pos >= kWindow + kChunk && !Flush())
        return Problem("");
    return {};
}

DecodeResult Inflater::Fixed()
{
    uint8_t lengths[320];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    std::memset(lengths + 288, 5, 32);
    // Both sets of lengths are complete codes: 152/256 + 112/512 + 24/128 = 1, and 32/32 = 1.
    // Symbols 286 and 287 get codes too; Codes turns them down.
    m_litLen.Build(lengths, 288, kLitLenRoot);
    m_dist.Build(lengths + 288, 32, kDistRoot);
    return Codes();
}

DecodeResult Inflater::Dynamic()
{
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    m_bits.Refill();
    unsigned nLitLen = m_bits.Take(5) + 257;
    unsigned nDist = m_bits.Take(5) + 1;
    unsigned nCodeLen = m_bits.Take(4) + 4;
    uint8_t codeLengths[19] = {};
    m_bits.Refill();
    // Lengths not sent stay 0: a count of 4 sets only symbols 16, 17, 18 and 0.
    for (unsigned i = 0; i < nCodeLen; ++i)
        codeLengths[kOrder[i]] = static_cast<uint8_t>(m_bits.Take(3));
    HuffmanTable lengthCode;
    if (!lengthCode.Build(codeLengths, 19, 7))
        return Problem("bad code length code");
    // The largest counts, 257 + 31 and 1 + 31, just fill this.
    uint8_t lengths[288 + 32] = {};
    // Both codes' lengths are read as one run, so a repeat may cross from the first code into the
    // second.
    unsigned total = nLitLen + nDist;
    for (unsigned i = 0; i < total;) {
        if (m_input.Broken())
            return Problem("");
        m_bits.Refill();
        const HuffEntry& e = lengthCode.Lookup(m_bits.Bits());
        if (e.kind != kHuffSymbol)
            return Problem("bad code length");
        m_bits.Drop(e.bits);
        unsigned sym = e.value;
        if (sym < 16) {
            lengths[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        unsigned repeat;
        uint8_t value = 0;
        // 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros, 18 gives 11 to 138.
        if (sym == 16) {
            if (i == 0)
                return Problem("length repeat with nothing before it");
            value = lengths[i - 1];
            repeat = 3 + m_bits.Take(2);
        } else if (sym == 17) {
            repeat = 3 + m_bits.Take(3);
        } else {
            repeat = 11 + m_bits.Take(7);
        }
        if (i + repeat > total)
            return Problem("code lengths overrun their count");
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    // Without a code for 256, Codes could leave only on an error.
    if (lengths[256] == 0)
        return Problem("no end-of-block code");
    if (!m_litLen.Build(lengths, nLitLen, kLitLenRoot))
        return Problem("bad literal/length code");
    if (!m_dist.Build(lengths + nLitLen, nDist, kDistRoot))
        return Problem("bad distance code");
    return Codes();
}

// The hot loop: one literal or match per turn. The bit buffer and the input position live in
// locals (output bytes may alias anything, which would make the compiler reload members).
DecodeResult Inflater::Codes()
{
    uint8_t* const out = m_buffer.get();
    const HuffEntry* const lit = m_litLen.Root();
    const HuffEntry* const dis = m_dist.Root();
    constexpr unsigned kLitMask = (1u << kLitLenRoot) - 1;
    constexpr unsigned kDistMask = (1u << kDistRoot) - 1;
    size_t pos = m_pos;
    uint64_t bits;
    unsigned count;
    m_bits.Save(bits, count);
    const uint8_t* ip = m_input.Pos();
    const uint8_t* iend = m_input.End();
    auto refill = [&] {
        // With count 20, 43 >> 3 = 5 whole bytes fit: ip moves by 5 and count becomes 20 | 56 =
        // 60. Bits loaded above that belong to the next byte, and the next refill ORs the same
        // values over them.
        if (iend - ip >= 8) {
            bits |= BitReader::Load64(ip) << count;
            ip += (63 - count) >> 3;
            count |= 56;
        } else {
            // Near the end of the buffer the reader takes over. It may move the bytes and read
            // more, so both pointers are fetched again.
            m_input.SetPos(ip);
            m_bits.Restore(bits, count);
            m_bits.Refill();
            m_bits.Save(bits, count);
            ip = m_input.Pos();
            iend = m_input.End();
        }
    };
    // Each way out goes through here: the members are stale while the locals run, and Problem's
    // overrun test reads them.
    auto leave = [&](const char* why) {
        m_pos = pos;
        m_input.SetPos(ip);
        m_bits.Restore(bits, count);
        return why ? Problem(why) : DecodeResult{};
    };
    // HuffmanTable::Lookup with the root sizes known at compile time.
    auto lookup = [](const HuffEntry* table, unsigned mask, unsigned rootBits, uint64_t b) {
        const HuffEntry* e = &table[b & mask];
        // A code longer than the root size meets a link: value is where its second table starts,
        // bits how many further input bits index it.
        if (e->kind == kHuffLink)
            e = &table[e->value + ((b >> rootBits) & ((1u << e->bits) - 1))];
        return e;
    };
    for (;;) {
        // Flushing before decoding makes sure the next symbol fits. The input is tested only here,
        // so padding zeros may decode on until the buffer has filled.
        if (pos >= kWindow + kChunk) {
            m_pos = pos;
            bool flushed = Flush();
            pos = m_pos;
            if (!flushed || m_input.Broken())
                return leave("");
        }
        // At least 56 bits: enough for two literals (30) or a length code with its extra bits (15
        // + 16 = 31).
        refill();
        const HuffEntry* e = lookup(lit, kLitMask, kLitLenRoot, bits);
        if (e->kind != kHuffSymbol)
            return leave("bad literal/length code");
        bits >>= e->bits;
        count -= e->bits;
        unsigned sym = e->value;
        if (sym < 256) {
            out[pos++] = static_cast<uint8_t>(sym);
            // Most data is literals: take a second one while the bits are there.
            if (count >= 15) {
                e = lookup(lit, kLitMask, kLitLenRoot, bits);
                // Any other symbol stays in the bit buffer and is looked up again on the next
                // turn.
                if (e->kind == kHuffSymbol && e->value < 256) {
                    bits >>= e->bits;
                    count -= e->bits;
                    out[pos++] = static_cast<uint8_t>(e->value);
                }
            }
            continue;
        }
        if (sym == 256)
            return leave(nullptr);
        sym -= 257;
        if (sym >= 29)
            return leave("bad length code");
        unsigned length = kLengthBase[sym];
        if (unsigned extra = kLengthExtra[sym]) {
            length += static_cast<unsigned>(bits & ((1u << extra) - 1));
            bits >>= extra;
            count -= extra;
        }
        // Length and distance together may take 31 + 15 + 14 = 60 bits, more than one refill
        // promises.
        refill();
        const HuffEntry* d = lookup(dis, kDistMask, kDistRoot, bits);
        if (d->kind != kHuffSymbol || d->value >= 32)
            return leave("bad distance code");
        bits >>= d->bits;
        count -= d->bits;
        size_t dist = kDistBase[d->value];
        if (unsigned extra = kDistExtra[d->value]) {
            dist += static_cast<size_t>(bits & ((1u << extra) - 1));
            bits >>= extra;
            count -= extra;
        }
        if (m_dropped == 0 && dist > pos)
            return leave("distance beyond the start of the data");
        // Once output was dropped, the whole window is kept in front of pos, so the source
        // always lies inside the buffer.
        uint8_t* dst = out + pos;
        const uint8_t* src = dst - dist;
        // From distance 8 on, each step reads only bytes already written. Length 10 writes 16
        // bytes; the 6 too many lie past the new pos, where later output overwrites them.
        if (dist >= 8) {
            uint8_t* end = dst + length;
            do {
                std::memcpy(dst, src, 8);
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (dist == 1) {
            std::memset(dst, *src, length);
        } else {
            // Distances 2 to 7 overlap within a step, so bytes go one by one: distance 3 behind
            // abc with length 7 gives abcabca.
            for (unsigned i = 0; i < length; ++i)
                dst[i] = src[i];
        }
        pos += length;
    }
}

}  // namespace

// Only the input half of buffers is used; history and output live in a buffer the Inflater
// allocates for each member.
DecodeResult DecodeDeflate64(RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                             const OutputSink& sink)
{
    Inflater inflater(in, expectedSize, buffers, sink);
    return inflater.Run();
}

}  // namespace crvx::codecs
