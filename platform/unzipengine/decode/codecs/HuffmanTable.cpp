#include "decode/codecs/HuffmanTable.h"

#include <algorithm>

namespace crvx::codecs {

namespace {

constexpr unsigned kMaxBits = 15;

unsigned Reverse(unsigned code, unsigned length)
{
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

}  // namespace

bool HuffmanTable::Build(const uint8_t* lengths, unsigned count, unsigned rootBits)
{
    unsigned lengthCount[kMaxBits + 1] = {};
    for (unsigned i = 0; i < count; ++i) {
        if (lengths[i] > kMaxBits)
            return false;
        ++lengthCount[lengths[i]];
    }
    lengthCount[0] = 0;
    // Over-subscription check and the first canonical code of each length.
    unsigned next[kMaxBits + 2] = {};
    int left = 1;
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        left = left * 2 - static_cast<int>(lengthCount[len]);
        if (left < 0)
            return false;
        code = (code + lengthCount[len - 1]) << 1;
        next[len] = code;
    }
    m_rootBits = rootBits;
    m_rootMask = (1u << rootBits) - 1;
    m_entries.assign(size_t{1} << rootBits, HuffEntry{0, 0, kHuffInvalid});

    // Symbols in canonical order: by length, then by value.
    std::vector<uint16_t> order;
    order.reserve(count);
    for (unsigned len = 1; len <= kMaxBits; ++len)
        for (unsigned i = 0; i < count; ++i)
            if (lengths[i] == len)
                order.push_back(static_cast<uint16_t>(i));

    // Codes longer than the root share a second-level table per root prefix; canonical codes
    // with the same prefix are consecutive, so each table is made when its prefix first shows.
    unsigned currentPrefix = ~0u;
    unsigned tableOffset = 0;
    unsigned tableBits = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        unsigned sym = order[k];
        unsigned len = lengths[sym];
        unsigned c = next[len]++;
        unsigned rev = Reverse(c, len);
        if (len <= rootBits) {
            for (unsigned i = rev; i <= m_rootMask; i += 1u << len)
                m_entries[i] = HuffEntry{static_cast<uint16_t>(sym), static_cast<uint8_t>(len), kHuffSymbol};
            continue;
        }
        unsigned prefix = rev & m_rootMask;
        if (prefix != currentPrefix) {
            // The table must hold the longest code under this prefix: count the codes still
            // to come, length by length, until they fill the subtree.
            unsigned bits = len - rootBits;
            int room = 1 << bits;
            {
                unsigned cnt[kMaxBits + 1] = {};
                for (size_t j = k; j < order.size(); ++j)
                    ++cnt[lengths[order[j]]];
                unsigned l = len;
                room -= static_cast<int>(cnt[l]);
                while (room > 0 && l < kMaxBits) {
                    ++l;
                    ++bits;
                    room = room * 2 - static_cast<int>(cnt[l]);
                }
            }
            currentPrefix = prefix;
            tableBits = bits;
            tableOffset = static_cast<unsigned>(m_entries.size());
            m_entries.resize(m_entries.size() + (size_t{1} << bits), HuffEntry{0, 0, kHuffInvalid});
            m_entries[prefix] = HuffEntry{static_cast<uint16_t>(tableOffset), static_cast<uint8_t>(bits), kHuffLink};
        }
        unsigned sub = rev >> rootBits;
        unsigned subLen = len - rootBits;
        for (unsigned i = sub; i < (1u << tableBits); i += 1u << subLen)
            m_entries[tableOffset + i] = HuffEntry{static_cast<uint16_t>(sym), static_cast<uint8_t>(len), kHuffSymbol};
    }
    return true;
}

}  // namespace crvx::codecs
