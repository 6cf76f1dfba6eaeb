// Member names of one archive, each stored once, NUL-ended, in large blocks: no allocation
// per name, and memory grows only with the names that exist (never with a size the archive
// claims). Names never move once written, so views of them stay valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace crvx {

class NameArena {
public:
    // Block size: a power of two, larger than any name can become (65535 stored bytes, each
    // at most four bytes once decoded), so a name never spans two blocks.
    static constexpr size_t kBlockBits = 20;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    static constexpr size_t kMaxName = 4 * 65535 + 4;
    static_assert(kMaxName + 1 <= kBlockSize);

    // Room for a name of up to maxLength bytes (at most kMaxName): fill it, then Commit.
    char* Reserve(size_t maxLength)
    {
        if (m_blocks.empty() || kBlockSize - m_used < maxLength + 1) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            m_used = 0;
        }
        return m_blocks.back().get() + m_used;
    }

    // Ends the name begun by the last Reserve, length bytes long; returns its offset.
    uint64_t Commit(size_t length)
    {
        char* start = m_blocks.back().get() + m_used;
        start[length] = '\0';
        const uint64_t offset = (static_cast<uint64_t>(m_blocks.size() - 1) << kBlockBits) | m_used;
        m_used += length + 1;
        return offset;
    }

    const char* At(uint64_t offset) const
    {
        return m_blocks[static_cast<size_t>(offset >> kBlockBits)].get() + (offset & (kBlockSize - 1));
    }

    size_t BytesHeld() const { return m_blocks.size() * kBlockSize; }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;
};

}  // namespace crvx
