// The old PKZIP decoders (Shrink, Reduce with its four factors, Implode with its window and
// tree variants) on arbitrary streams. Input: one byte choosing the method and flags, 3 bytes
// of declared size (little endian, 1 MiB at most), then the compressed stream.
#include "fuzz/FuzzCodecInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const struct {
        uint16_t method, flags;
    } kVariants[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {6, 2}, {6, 4}, {6, 6}};
    const auto& v = kVariants[data[0] % (sizeof kVariants / sizeof kVariants[0])];
    uint64_t declared = data[1] | (data[2] << 8) | ((uint64_t{data[3]} & 0x0F) << 16);
    fuzzcodec::DecodeOnce(v.method, v.flags, declared, data + 4, size - 4, 1ull << 30);
    return 0;
}
