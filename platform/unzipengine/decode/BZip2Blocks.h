// The pieces of a bzip2 stream: its blocks start with a 48-bit magic at any bit offset and
// carry their own CRC, so a block cut out and given a stream header and trailer of its own
// decodes alone. Used to decode the blocks of a large member on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace crvx::bzip2 {

constexpr uint64_t kBlockMagic = 0x314159265359ull;
constexpr uint64_t kEndMagic = 0x177245385090ull;

struct Marker {
    uint64_t bit;  // offset of the magic's first bit from the start of the scanned data
    bool end;      // the end-of-stream magic rather than a block's
};

// Appends to found every marker whose 48 bits start in [fromBit, toBit) of data. data must
// hold at least toBit / 8 + 8 bytes (pad with zeros at the end of the stream).
void FindMarkers(const uint8_t* data, uint64_t fromBit, uint64_t toBit, std::vector<Marker>& found);

// Reads count (at most 57) bits from data, starting at bit, most significant first.
uint64_t GetBits(const uint8_t* data, uint64_t bit, unsigned count);

// A one-block stream: header "BZh<level>", the bits [fromBit, toBit) of data (one block, or
// blocks thought to be one), the end magic and blockCrc as the stream's CRC.
std::vector<uint8_t> Frame(char level, const uint8_t* data, uint64_t fromBit, uint64_t toBit,
                           uint32_t blockCrc);

// A run of bits of a buffer (which holds at least to / 8 + 8 bytes).
struct BitRange {
    const uint8_t* data;
    uint64_t from, to;
};

// As Frame, for several runs joined (a block that a magic found inside its data had split).
std::vector<uint8_t> FrameJoined(char level, const std::vector<BitRange>& parts, uint32_t blockCrc);

// The stream CRC after one more block.
inline uint32_t CombineCrc(uint32_t combined, uint32_t blockCrc)
{
    return ((combined << 1) | (combined >> 31)) ^ blockCrc;
}

// NoMemory: the decoder could not get its memory (the piece may be fine).
enum class PieceStatus { Ok, Bad, OverLimit, Stopped, NoMemory };

// The decoders below need the bzip2 library loaded (LoadBZip2 in decode/CodecLibraries.h);
// without it they fail as Bad.
// Decodes a framed piece into out, giving up with OverLimit once it would exceed limit.
PieceStatus DecodeToBuffer(const std::vector<uint8_t>& framed, size_t limit, std::vector<uint8_t>& out);

// Decodes a framed piece in chunks, dropping its first skip bytes and handing the rest to
// put (false from put: Stopped). delivered counts what put was given.
PieceStatus DecodeStreaming(const std::vector<uint8_t>& framed, uint64_t skip,
                            const std::function<bool(const uint8_t*, size_t)>& put, uint64_t& delivered);

}  // namespace crvx::bzip2
