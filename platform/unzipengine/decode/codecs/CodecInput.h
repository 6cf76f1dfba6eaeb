// Input and output plumbing shared by the engine's own decoders (Deflate64, PPMd and the old
// PKZIP methods): a buffered reader over a member's compressed bytes that never runs dry (past
// the end it yields zeros and remembers that it did) and an LSB-first bit reader on top of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "decode/CappedOutput.h"
#include "decode/Stream.h"

namespace crvx::codecs {

// Compressed bytes of one member. Reading past their end yields zero bytes, so decoders need
// no end test in their inner loops; Overran() tells afterwards whether any of them was used.
class InputBuffer {
public:
    InputBuffer(RawInput& in, Bytes& buffer) : m_in(in), m_buffer(buffer) {}

    // Room for at least 8 bytes at Pos(): refills, keeping the unread rest.
    void Fill();

    const uint8_t* Pos() const { return m_pos; }
    const uint8_t* End() const { return m_end; }
    void Advance(size_t n) { m_pos += n; }
    // For a decoder's inner loop that reads through its own copy of Pos().
    void SetPos(const uint8_t* pos) { m_pos = pos; }

    uint8_t Byte()
    {
        if (m_pos == m_end)
            Fill();
        return *m_pos++;
    }

    // True while real bytes remain to be read (reads on to find out).
    bool MoreData()
    {
        if (m_pos == m_end && !m_ended)
            Fill();
        return Taken() < RealBytes();
    }
    // Bytes handed out so far, zeros past the end included.
    uint64_t Taken() const { return m_takenBefore + static_cast<uint64_t>(m_pos - m_start); }
    uint64_t RealBytes() const { return m_real; }
    // True once the source failed or far more zeros were handed out than any lookahead needs.
    bool Broken() const { return m_readFailed || m_padding > kMaxPadding; }
    bool ReadFailed() const { return m_readFailed; }
    std::string Error() const { return m_in.Error(); }

private:
    static constexpr size_t kPad = 32;
    static constexpr uint64_t kMaxPadding = 4096;

    RawInput& m_in;
    Bytes& m_buffer;
    const uint8_t* m_start = nullptr;
    const uint8_t* m_pos = nullptr;
    const uint8_t* m_end = nullptr;
    uint64_t m_takenBefore = 0;
    uint64_t m_real = 0;
    uint64_t m_padding = 0;
    bool m_ended = false;
    bool m_readFailed = false;
};

// Bits in the order the PKWARE formats and deflate store them: least significant first.
// Above Count() the buffer may hold a copy of the bytes still to come (the refill loads whole
// words); whoever moves the input position by hand must empty the buffer first.
class BitReader {
public:
    explicit BitReader(InputBuffer& in) : m_in(in) {}

    // At least 56 bits in Bits() afterwards.
    void Refill()
    {
        if (m_in.End() - m_in.Pos() >= 8) {
            m_bits |= Load64(m_in.Pos()) << m_count;
            m_in.Advance((63 - m_count) >> 3);
            m_count |= 56;
        } else {
            SlowRefill();
        }
    }
    uint64_t Bits() const { return m_bits; }
    unsigned Count() const { return m_count; }
    void Drop(unsigned n)
    {
        m_bits >>= n;
        m_count -= n;
    }
    // n <= 32
    uint32_t Take(unsigned n)
    {
        if (m_count < n)
            Refill();
        uint32_t v = static_cast<uint32_t>(m_bits & ((uint64_t{1} << n) - 1));
        Drop(n);
        return v;
    }
    void AlignToByte() { Drop(m_count & 7); }
    // For a decoder's inner loop that keeps the bit buffer in locals.
    void Save(uint64_t& bits, unsigned& count) const
    {
        bits = m_bits;
        count = m_count;
    }
    void Restore(uint64_t bits, unsigned count)
    {
        m_bits = bits;
        m_count = count;
    }
    static uint64_t Load64(const uint8_t* p)
    {
        uint64_t word;
        std::memcpy(&word, p, 8);
        return Le64(word);
    }
    // True when more bits were used than the member holds.
    bool Overran() const { return m_in.Taken() * 8 - m_count > m_in.RealBytes() * 8; }
    InputBuffer& Input() { return m_in; }

private:
    static uint64_t Le64(uint64_t v)
    {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return __builtin_bswap64(v);
#else
        return v;
#endif
    }
    void SlowRefill();

    InputBuffer& m_in;
    uint64_t m_bits = 0;
    unsigned m_count = 0;
};

// The outcome when a decoder ran out of input or the input failed.
DecodeResult InputProblem(const InputBuffer& in);

}  // namespace crvx::codecs
