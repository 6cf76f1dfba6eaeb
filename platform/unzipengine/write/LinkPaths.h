// Paths of links, kept as 64-bit hashes with counts: a few bytes each, whatever the path's
// length. Two paths that share a hash count as one, so a question whether a path is among
// them may answer yes wrongly (about once in 2^64), never no: they serve only checks that
// then refuse more, never less.
#pragma once

#include <cstdint>
#include <string_view>

#include <tsl/robin_map.h>

namespace crvx {

class LinkPaths {
public:
    static uint64_t Key(std::string_view path)
    {
        // FNV-1a, 64 bits: stable across runs, and no seed to get wrong.
        uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : path)
            h = (h ^ c) * 0x100000001b3ull;
        return h;
    }
    void Add(std::string_view path) { ++m_counts[Key(path)]; }
    void Remove(std::string_view path)
    {
        auto it = m_counts.find(Key(path));
        if (it != m_counts.end() && --it.value() == 0)
            m_counts.erase(it);
    }
    bool Contains(std::string_view path) const { return m_counts.count(Key(path)) > 0; }
    void Clear() { m_counts = {}; }

private:
    tsl::robin_map<uint64_t, uint32_t> m_counts;
};

}  // namespace crvx
