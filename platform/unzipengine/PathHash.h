// The hash of a path in the tables of a call (open and made folders, claims, walks): abseil's
// string hash, which is quicker than the standard library's on short paths (abseil hashes a
// std::string_view with std::hash where its own string_view is a type of its own).
#pragma once

#include <cstddef>
#include <string_view>

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

namespace crvx {

struct PathHash {
    size_t operator()(std::string_view s) const
    {
        return absl::Hash<absl::string_view>()(absl::string_view(s.data(), s.size()));
    }
};

}  // namespace crvx
