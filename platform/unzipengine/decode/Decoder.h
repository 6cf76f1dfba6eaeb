// Decompression of one member's data, whatever its method, in fixed-size buffers: memory
// never grows with what a member claims, and output beyond the declared size is an error.
// What is known of each method (name, decoder, memory, expansion, threads) is one table in
// Decoder.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "decode/Stream.h"

namespace crvx {

inline constexpr unsigned kAnyThreads = ~0u;

bool IsSupportedMethod(uint16_t method);

// The method's name in words, as the listing shows it ("Stored", "Deflated", ...).
const char* MethodName(uint16_t method);

// The most output one packed byte of the method can make (factor, 0 when the method is not
// bounded so), beside a fixed amount a stream cut short may still make (beyond).
struct Expansion {
    uint64_t factor = 0;
    uint64_t beyond = 0;
};
Expansion MaxExpansion(uint16_t method);

// Memory a member's decoder may touch beyond the fixed buffers (0 for methods with a small
// fixed state); what is reserved from the call's MemoryBudget before decoding it.
uint64_t DecoderMemory(uint16_t method, uint64_t declaredSize);

// Threads the decoder of such a member would start beside the reading one (0: none).
unsigned DecoderThreads(uint16_t method, uint64_t declaredSize, uint64_t memoryLimit);

// Fewer threads than this, and a decoder that can write at offsets writes in order instead.
inline constexpr unsigned kLeastOffsetThreads = 7;

// Threads the decoder of such a member would start when its output may be written at
// offsets from several threads at once (0: its decoder writes in order only, or would gain
// nothing for this member).
unsigned OffsetDecoderThreads(uint16_t method, uint64_t declaredSize, uint64_t memoryLimit);
// Memory such a decoder touches with so many threads; reserved once they are granted.
uint64_t OffsetDecoderMemory(uint16_t method, unsigned threads);

// Decodes the whole member. Produces exactly expectedSize bytes or fails. A member whose
// dictionary or window would exceed memoryLimit is refused as asking for too much memory.
// flags: the member's general-purpose flags (Implode keeps its parameters there). threads:
// the most threads the decoder may start (fewer than two: it decodes on the reading one).
// atOffsets: where the output may go instead of out, at offsets from several threads at
// once; a decoder that wrote there sets its used and crc (deflate, given enough threads).
DecodeResult Decode(uint16_t method, RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                    const OutputSink& out, uint64_t memoryLimit, uint16_t flags = 0,
                    unsigned threads = kAnyThreads, OffsetOutput* atOffsets = nullptr);

}  // namespace crvx
