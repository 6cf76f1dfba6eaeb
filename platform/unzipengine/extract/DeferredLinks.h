// The links a call keeps for its end, in archive order, each as a compact record (member,
// consent to replace, path, target) in one log: in memory up to a budget, beyond it in a file
// of the call's own, unnamed, in the extract folder. What a link costs in memory is then the
// same small amount whatever its target and path, and a call with many links holds little
// more than one without.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "write/StagedFile.h"

namespace crvx {

class DeferredLinks {
public:
    static constexpr size_t kDefaultBudget = 8u << 20;
    explicit DeferredLinks(size_t budget = kDefaultBudget) : m_budget(budget) {}

    struct Link {
        size_t index = 0;     // the member
        bool replace = false;
        size_t nameAt = 0;    // where the link's own name starts in path
        std::string path;     // below the extract folder
        std::string target;
    };
    using Id = uint64_t;

    // Keeps a link; spillDir is where the file for records beyond the budget may go (where
    // it cannot be had, they stay in memory). Its id finds it again. Throws std::bad_alloc.
    Id Add(int spillDir, size_t index, bool replace, size_t nameAt, std::string_view path, std::string_view target);
    bool Empty() const { return m_end == 0; }

    // The link of an id, or of the first record (First) and each after it (Next: false at
    // the end). False also when the spill file cannot be read back.
    bool Get(Id id, Link& link) const;
    Id First() const { return 0; }
    bool More(Id id) const { return id < m_end; }
    Id Next(Id id, const Link& link) const { return id + kHeader + link.path.size() + link.target.size(); }
    // Whether records had to go to the file.
    bool Spilled() const { return m_spilled > 0; }

    void Clear();

private:
    static constexpr size_t kHeader = 24;  // index, lengths of path and target, name start, replace
    void Spill(int spillDir);

    size_t m_budget;
    std::string m_tail;     // the records from m_spilled on
    uint64_t m_spilled = 0; // bytes in the file
    uint64_t m_end = 0;     // bytes of all records
    StagedFile m_file;
    bool m_fileFailed = false;  // records stay in memory from then on
};

}  // namespace crvx
