// The threaded bzip2 decoder on arbitrary bytes: block magics anywhere, pieces that fail and
// are joined, a stream CRC that lies. It must end with a result, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/Decoder.h"
#include "fuzz/FuzzCodecInput.h"
#include "decode/ParallelBZip2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzcodec::MemoryInput in(data, size);
    uint64_t total = 0;
    crvx::DecodeBZip2Parallel(in, 3, [&](const uint8_t*, size_t n) {
        total += n;
        return total < (64u << 20);
    });
    return 0;
}
