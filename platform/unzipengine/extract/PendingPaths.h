// The paths the members still in flight lay claim to: the name of each file or link, and every
// folder on its way there (a folder member's own path among them). What a member may do ahead
// of its turn depends on them: a folder is not made where an earlier member puts a file or a
// link, and a worker gives a file its name early only where no earlier member claims that
// name in any way; otherwise the order of the archive decides, as it would one member at a
// time.
#pragma once

#include <cstdint>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include "extract/Job.h"

namespace crvx {

class PendingPaths {
public:
    void Add(const Plan& p) { Count(p, +1); }
    void Remove(const Plan& p) { Count(p, -1); }
    // Whether a member in flight has this name or passes through it as a folder.
    bool Claimed(std::string_view sPath) const { return m_claims.find(Key(sPath)) != m_claims.end(); }
    // Whether a file or link in flight has this name.
    bool Named(std::string_view sPath) const
    {
        auto found = m_claims.find(Key(sPath));
        return found != m_claims.end() && found->second.names > 0;
    }
    // Whether a file or link in flight has the name of a folder on the way to sFolder, or of
    // sFolder itself.
    bool NamedOnTheWay(std::string_view sFolder) const;

private:
    struct Claims {
        uint32_t names = 0;  // files and links of that name
        uint32_t ways = 0;   // members it is a folder of
    };
    void Count(const Plan& p, int delta);
    void Change(std::string_view sPath, bool bName, int delta);
    // Paths are counted by their hash alone: two that share one only make both look claimed,
    // which holds a member back to its turn and changes nothing else.
    static size_t Key(std::string_view sPath) { return absl::Hash<std::string_view>()(sPath); }

    absl::flat_hash_map<size_t, Claims> m_claims;
};

}  // namespace crvx
