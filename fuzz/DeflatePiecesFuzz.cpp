// The block-header guess at every bit of arbitrary bytes, and the piecewise inflater on them
// through the method's entry (a large declared size takes the piecewise path).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "directory/CentralDirectory.h"
#include "decode/Decoder.h"
#include "fuzz/FuzzCodecInput.h"
#include "decode/ChunkedInflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(size + 8);
    for (uint64_t bit = 0; bit < size * 8; ++bit)
        crvx::deflateblocks::LooksLikeDynamicBlock(padded.data(), bit, size * 8);
    fuzzcodec::MemoryInput in(data, size);
    crvx::DecodeBuffers buffers;
    crvx::Decode(crvx::MethodDeflated, in, 64u << 20, buffers, [](const uint8_t*, size_t) { return true; }, 1u << 30);
    return 0;
}
