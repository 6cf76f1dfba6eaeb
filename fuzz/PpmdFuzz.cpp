// PPMd (variant I) decoder on arbitrary streams. Input: 3 bytes of declared size (little
// endian, 1 MiB at most), then the member data (its 2-byte header first). Models are limited
// to 16 MiB, so that a run stays within the fuzzer's memory.
#include "fuzz/FuzzCodecInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    uint64_t declared = data[0] | (data[1] << 8) | ((uint64_t{data[2]} & 0x0F) << 16);
    fuzzcodec::DecodeOnce(98, 0, declared, data + 3, size - 3, 16ull << 20);
    return 0;
}
