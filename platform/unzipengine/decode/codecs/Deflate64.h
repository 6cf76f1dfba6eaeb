// Deflate64 ("enhanced deflate", method 9): deflate with a 64 KiB window, a length code of
// up to 65,538 bytes and two more distance codes.
#pragma once

#include <cstdint>

#include "decode/Stream.h"

namespace crvx::codecs {

// Decodes one member's Deflate64 stream into exactly expectedSize bytes, or fails.
DecodeResult DecodeDeflate64(RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                             const OutputSink& sink);

}  // namespace crvx::codecs
