// PPMd variant I, revision 1 (method 98), as WinZip and 7-Zip store it: a 2-byte header
// (model order, model size in MiB, what to do when the model memory is full), then the
// symbols coded by a PPM model with information inheritance and secondary escape estimation
// over a carry-less range coder.
#pragma once

#include <cstdint>

#include "decode/Stream.h"

namespace crvx::codecs {

// The largest model the header can ask for (256 MiB) and what the decoder touches beside it.
uint64_t PpmdMemory(uint64_t declaredSize);

// Decodes exactly expectedSize bytes. A model larger than memoryLimit is refused.
DecodeResult DecodePpmd(RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                        const OutputSink& sink, uint64_t memoryLimit);

}  // namespace crvx::codecs
