// The methods the engine decodes with its own code rather than a library: Deflate64 (9),
// PPMd variant I (98), Shrink (1), Reduce (2-5) and Implode (6).
#pragma once

#include <cstdint>

#include "decode/Stream.h"

namespace crvx::codecs {

bool Handles(uint16_t method);

// Memory the method's decoder may touch beyond the fixed buffers, for a member of
// declaredSize bytes (what is reserved from the call's allowance before decoding it).
uint64_t MemoryFor(uint16_t method, uint64_t declaredSize);

// Decodes into exactly expectedSize bytes or fails; never hands the sink more than that.
// memoryLimit bounds what a member may ask for (PPMd's model size); flags are the member's
// general-purpose flags (Implode's window and tree count live there).
DecodeResult Decode(uint16_t method, RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                    const OutputSink& sink, uint64_t memoryLimit, uint16_t flags);

}  // namespace crvx::codecs
