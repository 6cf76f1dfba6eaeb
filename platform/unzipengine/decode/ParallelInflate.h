// A large deflated member decoded in pieces on several threads, each piece by the
// whole-buffer decoder. The compressed stream is cut into chunks as it is read; a piece runs
// from the first block start found in its chunk (by its header, as the chunked decoder finds
// them) to the first one found in a later chunk. A piece's output may copy from the 32 KiB
// before it, which its thread does not know yet: it decodes the piece twice, behind two
// made-up windows whose bytes differ at every position and together name it, so that each
// output byte either is the same in both (the piece's own) or names the window byte it
// copies, whatever the data. The true windows are then passed on from piece to piece in
// order, resolving only the last 32 KiB of each on the way; each thread resolves,
// checksums and writes the rest of its piece at its offset. A piece that fails (its end was
// no block start after all, a run of stored or fixed blocks too long to cut) or makes more
// output than its buffers hold is decoded at its turn by zlib, from its start with the true
// window, up to the next block start where a later piece starts; damage is then told in
// zlib's words, as the chunked decoder tells it. Without threads the chunked decoder does it
// all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/Stream.h"

namespace crvx {

// Threads beside the reading one from which decoding in parallel pays: it costs over twice
// the CPU of decoding in order, which a writer's thread beside it already makes as fast as
// the decoding alone. Measured on 1 GiB of text, in order against in parallel: on seven CPUs
// 0.46 against 0.50 s on disk (0.50 against 0.54 s into tmpfs); on eight 0.48 against 0.46 s
// (0.49 both); on ten 0.46 against 0.40 s; on thirteen 0.49 against 0.33 s.
inline constexpr unsigned kParallelInflateLeast = 7;
// The output a piece aims at.
inline constexpr size_t kPieceOutput = 1u << 20;

// Threads worth using for a member that declares this size, within memoryLimit (0: decode
// it in order).
unsigned ParallelInflateThreads(uint64_t declaredSize, uint64_t memoryLimit);
// Memory the parallel decoder may touch with so many threads and pieces of pieceOutput.
uint64_t ParallelInflateMemory(unsigned threads, size_t pieceOutput = kPieceOutput);

// Decodes the raw deflate stream of in on `threads` threads (the calling one reads), writing
// through out. Ok once the final block ended and exactly expectedSize bytes came out; output
// beyond it, or less, is damage in CappedOutput's words. pieceOutput: the output a piece aims
// at (tests make it small to have many pieces).
DecodeResult InflateParallel(RawInput& in, uint64_t expectedSize, unsigned threads, OffsetOutput& out,
                             size_t pieceOutput = kPieceOutput);

}  // namespace crvx
