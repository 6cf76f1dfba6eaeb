// The folders one call made below the extract folder, in the order made, and which of them
// came to hold something of the call: folders are made ahead of the members that need them,
// and one left unused is removed again at the end.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/robin_map.h>

namespace crvx {

class MadeFolders {
public:
    // One more folder this call made (one known already is not counted again).
    void Note(std::string_view sRelative);
    bool Contains(std::string_view sRelative) const { return m_index.contains(sRelative); }
    // The folder and those above it that this call made now hold something of it.
    void MarkUsed(std::string_view sRelative);
    // Calls f(path) for every folder never marked used, the latest made (so the deepest of a
    // path) first.
    template <typename F>
    void ForEachUnused(F f) const
    {
        for (size_t i = m_inOrder.size(); i-- > 0;)
            if (!m_used[i])
                f(m_inOrder[i]);
    }

private:
    // The map's keys point into the deque, which keeps its elements in place.
    std::deque<std::string> m_inOrder;
    tsl::robin_map<std::string_view, size_t, std::hash<std::string_view>, std::equal_to<std::string_view>,
                   std::allocator<std::pair<std::string_view, size_t>>, true>
        m_index;                 // index in m_inOrder
    std::vector<bool> m_used;    // by that index
};

}  // namespace crvx
