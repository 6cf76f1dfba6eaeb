// A large bzip2 member decoded block by block on several threads. The blocks are found by
// their magic, each is decoded as a stream of its own (which checks its CRC), and the output
// is handed on in order; the stream's combined CRC is checked at the end. A magic found by
// chance inside a block's data makes its piece fail: the piece is then decoded again joined
// with the next one, as a serial decoder would have read it.
#pragma once

#include <cstdint>
#include <functional>

#include "decode/Stream.h"

namespace crvx {

// Threads worth using for a bzip2 member that declares this size, within memoryLimit
// (1: decode it serially).
unsigned BZip2Threads(uint64_t declaredSize, uint64_t memoryLimit);

// Memory the threaded decoder of such a member may touch (0 when it decodes serially).
uint64_t BZip2ThreadedMemory(uint64_t declaredSize);

// Decodes the first bzip2 stream of in with the given number of threads (at least 2),
// handing the output to put in order. Ok means the stream ended and every CRC matched;
// SinkStopped that put returned false.
DecodeResult DecodeBZip2Parallel(RawInput& in, unsigned threads,
                                 const std::function<bool(const uint8_t*, size_t)>& put);

}  // namespace crvx
