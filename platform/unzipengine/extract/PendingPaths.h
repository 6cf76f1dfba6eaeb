// The paths the members still in flight lay claim to: the name of each file or link, and every
// folder on its way there (a folder member's own path among them). What a member may do ahead
// of its turn depends on them: a folder is not made where an earlier member puts a file or a
// link, and a worker gives a file its name early only where no earlier member claims that
// name in any way; otherwise the order of the archive decides, as it would one member at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <functional>
#include <vector>

#include <tsl/robin_map.h>

#include "extract/Plan.h"

namespace crvx {

class PendingPaths {
public:
    // A plan's paths as counted here, worked out once per member: the folders on its way (and
    // a folder member's own path) and, for a file or a link, its name.
    struct Keys {
        std::vector<size_t> ways;
        size_t name = 0;     // of the whole path
        bool named = false;  // a file or a link: its name counts
    };
    static Keys KeysOf(const Plan& p);

    void Add(const Keys& keys) { Count(keys, +1); }
    void Remove(const Keys& keys) { Count(keys, -1); }
    // Whether a member in flight has this name or passes through it as a folder.
    bool Claimed(std::string_view sPath) const { return Claimed(Key(sPath)); }
    // The same for the whole path of those keys.
    bool Claimed(const Keys& keys) const { return Claimed(keys.name); }
    // Whether a file or link in flight has the name of a folder on the way to the file or
    // link of those keys, or of its folder itself.
    bool NamedOnTheWay(const Keys& keys) const;

private:
    struct Claims {
        uint32_t names = 0;  // files and links of that name
        uint32_t ways = 0;   // members it is a folder of
    };
    void Count(const Keys& keys, int delta);
    void Change(size_t key, bool bName, int delta);
    bool Claimed(size_t key) const { return m_claims.find(key) != m_claims.end(); }
    bool Named(size_t key) const
    {
        auto found = m_claims.find(key);
        return found != m_claims.end() && found->second.names > 0;
    }
    // Paths are counted by their hash alone: two that share one only make both look claimed,
    // which holds a member back to its turn and changes nothing else.
    static size_t Key(std::string_view sPath) { return std::hash<std::string_view>()(sPath); }

    tsl::robin_map<size_t, Claims> m_claims;
};

}  // namespace crvx
