// Lookup tables for canonical Huffman codes read least significant bit first (deflate's
// order): one root table indexed by the next rootBits bits, with second-level tables for the
// longer codes.
#pragma once

#include <cstdint>
#include <vector>

namespace crvx::codecs {

// One table entry. kind says what value means; bits is how many bits the entry consumes
// (for a link: how many index bits its second-level table takes).
struct HuffEntry {
    uint16_t value;
    uint8_t bits;
    uint8_t kind;
};

enum HuffKind : uint8_t {
    kHuffSymbol = 0,   // value: the symbol
    kHuffLink = 1,     // value: offset of the second-level table
    kHuffInvalid = 2,  // no code has these bits (an incomplete code)
};

class HuffmanTable {
public:
    // Builds from code lengths (0: symbol unused). False for an over-subscribed set of
    // lengths or a length beyond 15. Incomplete sets are accepted: their holes are invalid
    // entries that a decoder reports when it meets them. An empty set is accepted likewise.
    bool Build(const uint8_t* lengths, unsigned count, unsigned rootBits);

    // The root table, followed by the second-level tables (for a decoder's inner loop).
    const HuffEntry* Root() const { return m_entries.data(); }

    // The entry for the next bits (at least 15 of them valid). A symbol's entry holds its
    // whole code length, also in a second-level table.
    const HuffEntry& Lookup(uint64_t bits) const
    {
        const HuffEntry& e = m_entries[bits & m_rootMask];
        if (e.kind != kHuffLink)
            return e;
        return m_entries[e.value + ((bits >> m_rootBits) & ((1u << e.bits) - 1))];
    }

private:
    std::vector<HuffEntry> m_entries;
    unsigned m_rootBits = 0;
    unsigned m_rootMask = 0;
};

}  // namespace crvx::codecs
