/*
 * Turns an imploded bit stream into bytes. DecodeImplode first reads the code descriptions in
 * stream order: literals if the flags ask for them, then lengths, then distances. ShannonFano
 * expands a run-length description in Read, and Build fills one table that Decode looks up
 * directly. The main loop takes one bit to choose between a literal and a back-reference and
 * passes the result to HistoryOutput until the declared size is reached.
 */
#include <algorithm>
#include <vector>

#include "decode/codecs/HistoryOutput.h"
#include "decode/codecs/Legacy.h"

namespace crvx::codecs {

namespace {

DecodeResult Bad(const char* why) { return Damaged(std::string("bad imploded data (") + why + ")"); }

// A Shannon-Fano code as Implode stores it: run-length coded bit lengths, codes given out
// from the longest length down, read most significant bit first (so the table is indexed by
// the bit-reversed code).
class ShannonFano {
public:
    // False for a malformed description.
    bool Read(BitReader& bits, unsigned symbols)
    {
        std::vector<uint8_t> lengths(symbols);
        unsigned bytes = bits.Take(8) + 1;
        unsigned k = 0;
        for (unsigned b = 0; b < bytes; ++b) {
            unsigned v = bits.Take(8);
            // Both halves of a run byte are stored less one: 0x35 stands for 4 symbols of length
            // 6.
            unsigned length = (v & 15) + 1;
            unsigned n = (v >> 4) + 1;
            if (k + n > symbols)
                return false;
            std::fill_n(lengths.begin() + k, n, static_cast<uint8_t>(length));
            k += n;
        }
        if (k != symbols)
            return false;
        return Build(lengths);
    }

    // The next symbol, or -1 for bits that are no code.
    int Decode(BitReader& bits) const
    {
        // No code is longer than m_maxLength, so that many bits are enough for one lookup.
        if (bits.Count() < m_maxLength)
            bits.Refill();
        const Entry& e = m_table[bits.Bits() & ((1u << m_maxLength) - 1)];
        if (e.length == 0)
            return -1;
        bits.Drop(e.length);
        return e.symbol;
    }

private:
    struct Entry {
        uint8_t symbol = 0;
        uint8_t length = 0;  // 0: no code
    };

    bool Build(const std::vector<uint8_t>& lengths)
    {
        const unsigned n = static_cast<unsigned>(lengths.size());
        std::vector<unsigned> order(n);
        for (unsigned i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
        m_maxLength = lengths[order[n - 1]];
        m_table.assign(size_t{1} << m_maxLength, Entry{});
        // Codes are kept left-aligned in 16 bits and start at 0 with the longest length, which
        // sorts last. The step of the previous code is added before a new length replaces it:
        // lengths 1, 2, 2 give symbol 2 the code 00, symbol 1 the code 01 and symbol 0 the code 1.
        uint32_t code = 0, increment = 0;
        unsigned lastLength = 0;
        for (unsigned i = n; i-- > 0;) {
            unsigned sym = order[i];
            unsigned length = lengths[sym];
            code += increment;
            if (length != lastLength) {
                lastLength = length;
                increment = 1u << (16 - length);
            }
            if (code > 0xFFFF)
                return false;  // more codes than the lengths leave room for
            unsigned top = code >> (16 - length);
            unsigned reversed = 0;
            for (unsigned b = 0; b < length; ++b)
                reversed |= ((top >> b) & 1) << (length - 1 - b);
            // Fills the slots whose low bits are this code, whatever bits follow: a 2-bit code in
            // a 4-bit table takes 4 slots.
            for (unsigned idx = reversed; idx < m_table.size(); idx += 1u << length) {
                if (m_table[idx].length != 0)
                    return false;  // two codes share bits: not a prefix code
                m_table[idx] = Entry{static_cast<uint8_t>(sym), static_cast<uint8_t>(length)};
            }
        }
        return true;
    }

    std::vector<Entry> m_table;
    unsigned m_maxLength = 0;
};

}  // namespace

DecodeResult DecodeImplode(RawInput& raw, uint16_t flags, uint64_t expectedSize,
                           DecodeBuffers& buffers, const OutputSink& sink)
{
    const bool bigWindow = flags & 2;
    const bool literalTree = flags & 4;
    InputBuffer in(raw, buffers.in);
    BitReader bits(in);
    HistoryOutput out(expectedSize, sink);

    ShannonFano literals, lengths, distances;
    // Bits past the end of the input can look like a bad description, so the input is asked before
    // the data is blamed.
    if (literalTree && !literals.Read(bits, 256))
        return in.Broken() || bits.Overran() ? InputProblem(in) : Bad("bad literal tree");
    if (!lengths.Read(bits, 64))
        return in.Broken() || bits.Overran() ? InputProblem(in) : Bad("bad length tree");
    if (!distances.Read(bits, 64))
        return in.Broken() || bits.Overran() ? InputProblem(in) : Bad("bad distance tree");

    const unsigned lowBits = bigWindow ? 7 : 6;
    const unsigned minMatch = literalTree ? 3 : 2;
    while (!out.Done()) {
        if (in.Broken() || bits.Overran())
            return InputProblem(in);
        bool ok;
        if (bits.Take(1)) {
            int literal = literalTree ? literals.Decode(bits) : static_cast<int>(bits.Take(8));
            if (literal < 0)
                return Bad("bad literal code");
            ok = out.Put(static_cast<uint8_t>(literal));
        } else {
            unsigned low = bits.Take(lowBits);
            int high = distances.Decode(bits);
            if (high < 0)
                return Bad("bad distance code");
            int length = lengths.Decode(bits);
            if (length < 0)
                return Bad("bad length code");
            // The highest length value is extended by one more byte: 63 + 10 + a minimum of 3
            // copies 76 bytes.
            if (length == 63)
                length += static_cast<int>(bits.Take(8));
            // With 7 low bits, high 2 and low 5 give 2 * 128 + 5 + 1 = 262.
            size_t distance = ((static_cast<size_t>(high) << lowBits) | low) + 1;
            ok = out.Copy(distance, static_cast<size_t>(length) + minMatch);
        }
        if (!ok)
            return out.Stopped();
    }
    return out.Finish(bits, in);
}

}  // namespace crvx::codecs
