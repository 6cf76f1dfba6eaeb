#include <vector>

#include "decode/codecs/HistoryOutput.h"
#include "decode/codecs/Legacy.h"

namespace crvx::codecs {

namespace {

constexpr unsigned kControl = 256;
constexpr unsigned kFirstFree = 257;
constexpr unsigned kCodes = 8192;  // 13-bit codes at most
constexpr unsigned kMaxCodeSize = 13;

// The string table: every code beyond the literals is a prefix code plus one byte. A
// partial clear frees the codes no other code builds on; freed codes keep their contents
// until they are given out again, lowest first.
class ShrinkTable {
public:
    ShrinkTable() : m_prefix(kCodes, 0), m_suffix(kCodes, 0), m_used(kCodes, 0)
    {
        for (unsigned c = 0; c < 256; ++c) {
            m_suffix[c] = static_cast<uint8_t>(c);
            m_used[c] = 1;
        }
    }

    bool Used(unsigned code) const { return m_used[code] != 0; }
    unsigned NextFree() const { return m_next; }

    void Add(unsigned prefix, uint8_t byte)
    {
        if (m_next >= kCodes)
            return;  // full: no more strings are learnt
        m_prefix[m_next] = static_cast<uint16_t>(prefix);
        m_suffix[m_next] = byte;
        m_used[m_next] = 1;
        FindNextFree(m_next + 1);
    }

    void PartialClear()
    {
        std::vector<uint8_t> isPrefix(kCodes, 0);
        for (unsigned c = kFirstFree; c < kCodes; ++c)
            if (m_used[c])
                isPrefix[m_prefix[c]] = 1;
        for (unsigned c = kFirstFree; c < kCodes; ++c)
            if (m_used[c] && !isPrefix[c])
                m_used[c] = 0;
        FindNextFree(kFirstFree);
    }

    // Writes the string of code backwards into stack; its length, or 0 when the chain of
    // prefixes is broken (a loop, or the control code inside it).
    size_t Expand(unsigned code, uint8_t* stack) const
    {
        size_t n = 0;
        while (code >= kFirstFree) {
            if (n == kCodes)
                return 0;
            stack[n++] = m_suffix[code];
            code = m_prefix[code];
        }
        if (code == kControl)
            return 0;
        stack[n++] = static_cast<uint8_t>(code);
        return n;
    }

private:
    void FindNextFree(unsigned from)
    {
        m_next = from;
        while (m_next < kCodes && m_used[m_next])
            ++m_next;
    }

    std::vector<uint16_t> m_prefix;
    std::vector<uint8_t> m_suffix;
    std::vector<uint8_t> m_used;
    unsigned m_next = kFirstFree;
};

DecodeResult Bad(const char* why) { return Damaged(std::string("bad shrunk data (") + why + ")"); }

}  // namespace

DecodeResult DecodeShrink(RawInput& raw, uint64_t expectedSize, DecodeBuffers& buffers,
                          const OutputSink& sink)
{
    InputBuffer in(raw, buffers.in);
    BitReader bits(in);
    HistoryOutput out(expectedSize, sink);
    ShrinkTable table;
    std::vector<uint8_t> stack(kCodes + 2);
    unsigned codeSize = 9;
    int prev = -1;
    while (!out.Done()) {
        if (in.Broken() || bits.Overran())
            return InputProblem(in);
        unsigned code = bits.Take(codeSize);
        if (code == kControl) {
            unsigned what = bits.Take(codeSize);
            if (what == 1) {
                if (codeSize == kMaxCodeSize)
                    return Bad("code size beyond 13 bits");
                ++codeSize;
            } else if (what == 2) {
                table.PartialClear();
            } else {
                return Bad("unknown control code");
            }
            continue;
        }
        // The string goes into stack backwards: stack[0] is its last byte.
        uint8_t* const str = stack.data();
        size_t n;
        if (table.Used(code)) {
            n = table.Expand(code, str);
        } else if (prev >= 0 && code == table.NextFree()) {
            // The code about to be made: the previous string plus its own first byte.
            n = table.Expand(static_cast<unsigned>(prev), str + 1);
            if (n > 0) {
                str[0] = str[n];
                ++n;
            }
        } else {
            return Bad("code not yet defined");
        }
        if (n == 0)
            return Bad("broken string table");
        if (prev >= 0)
            table.Add(static_cast<unsigned>(prev), str[n - 1]);
        for (size_t i = n; i-- > 0;)
            if (!out.Put(str[i]))
                return out.Stopped();
        prev = static_cast<int>(code);
    }
    return out.Finish(bits, in);
}

}  // namespace crvx::codecs
