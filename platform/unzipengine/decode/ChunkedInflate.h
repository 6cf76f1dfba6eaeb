// A large deflated member decoded by the whole-buffer decoder in pieces of bounded size.
// The whole-buffer decoder wants a complete stream: each piece becomes one, made of a stored
// block holding the previous 32 KiB of output (the window the piece may refer back to), the
// piece's own blocks moved to a byte boundary, and an empty final block. A piece ends at the
// start of a block found by checking its header; a guess that is not a true block start makes
// the piece fail, and zlib, resumed at the last true block start with the window, decodes on
// to the next block end. So memory stays bounded whatever the member's size, and most of the
// work runs at the whole-buffer decoder's speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "decode/Stream.h"
#include "system/Bytes.h"

namespace crvx {

// Decodes the raw deflate stream of in, handing the output to put in order (false from put:
// SinkStopped). Ok once the final block ended. expectedSize (what the member declares) only
// bounds the buffers. Each piece is decoded into piece (made as large as a piece needs) and
// handed on whole from there, from where its own output starts, after its window: put may
// take that buffer over and leave another of the same size in its place (the window the
// next piece needs is kept before). What zlib makes where the pieces cannot go on comes
// from a buffer of its own, in slices.
DecodeResult InflateInChunks(RawInput& in, uint64_t expectedSize, Bytes& piece,
                             const std::function<bool(const uint8_t*, size_t)>& put);

// Memory the inflater touches for a member of this declared size: its input, a piece framed
// as a stream, and pieces' output, as many as outputs (the one being decoded and those
// handed on whole that are not given back yet).
uint64_t ChunkedInflateMemory(uint64_t expectedSize, unsigned outputs);

// From a block start inside a stream: in starts with the byte that holds it, at bit
// firstBit (0-7) of that byte, and window holds the output before it (its last 32 KiB count).
// The pieces are decoded into a buffer of the inflater's own and handed on in slices.
DecodeResult InflateInChunksFrom(RawInput& in, uint64_t expectedSize, unsigned firstBit, const uint8_t* window,
                                 size_t windowSize, const std::function<bool(const uint8_t*, size_t)>& put);

namespace deflateblocks {

// True when a dynamic-Huffman block header whose code tables are valid and complete starts
// at bit `bit` (least significant bit first) of data, which holds at least end / 8 + 8 bytes
// with end the last bit it may read.
bool LooksLikeDynamicBlock(const uint8_t* data, uint64_t bit, uint64_t end);

// The first bit in [from, to) where LooksLikeDynamicBlock holds; to when there is none. Most
// positions are ruled out by a table over the first 13 header bits and the Kraft sum of the
// code-length code, before the code tables are read.
uint64_t FindDynamicBlock(const uint8_t* data, uint64_t from, uint64_t to, uint64_t end);

// Makes the bits [shift, shift + bits) of src one complete stream for a whole-buffer decoder,
// written at out: the window (windowSize bytes, at most 65535) as a stored block, the bits
// moved down to a byte boundary, and unless last an empty final block. src holds at least
// bits / 8 + 2 bytes and may be out + 5 + windowSize (the bits are then moved in place); out
// has room for 5 + windowSize + bits / 8 + 6 bytes and 8 more of zeros after them. Returns
// the stream's size.
size_t FrameStream(uint8_t* out, const uint8_t* window, size_t windowSize, const uint8_t* src, unsigned shift,
                   uint64_t bits, bool last);

}  // namespace deflateblocks

}  // namespace crvx
