// The methods of the first PKZIP versions: Shrink (1, LZW with partial clearing), Reduce
// (2-5, probabilistic follower sets with a back-reference expander) and Implode (6,
// Shannon-Fano coded back-references in a 4 or 8 KiB window). None has an end mark: each
// decodes exactly the member's declared size.
#pragma once

#include <cstdint>

#include "decode/Stream.h"

namespace crvx::codecs {

DecodeResult DecodeShrink(RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                          const OutputSink& sink);

// factor: 1 to 4 (methods 2 to 5).
DecodeResult DecodeReduce(RawInput& in, unsigned factor, uint64_t expectedSize,
                          DecodeBuffers& buffers, const OutputSink& sink);

// flags: the member's general-purpose flags (bit 1: 8 KiB window, bit 2: three trees).
DecodeResult DecodeImplode(RawInput& in, uint16_t flags, uint64_t expectedSize,
                           DecodeBuffers& buffers, const OutputSink& sink);

}  // namespace crvx::codecs
