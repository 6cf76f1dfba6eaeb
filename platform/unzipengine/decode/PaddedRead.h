// Compressed input gathered in memory for scanning at bit level: the bytes read so far,
// followed by a few zero bytes, so a reader may load a whole 64-bit word at the very end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/Stream.h"

namespace crvx {

// Appends the next read of up to readSize bytes to data, in front of its `padding` zero
// bytes, which stay zero. The bytes read, 0 at the end of the input, -1 when the read failed
// (data then holds what it held).
inline long AppendPaddedRead(RawInput& in, std::vector<uint8_t>& data, size_t readSize, size_t padding)
{
    const size_t valid = data.size() - padding;
    data.resize(valid + readSize + padding);
    const long got = in.Read(data.data() + valid, readSize);
    data.resize(valid + (got > 0 ? static_cast<size_t>(got) : 0) + padding);
    std::fill(data.end() - static_cast<std::ptrdiff_t>(padding), data.end(), uint8_t{0});
    return got;
}

}  // namespace crvx
