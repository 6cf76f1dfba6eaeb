// Deflated members that fit a buffer are decoded in one call of a whole-buffer decoder,
// about twice as fast as a streaming one; and the CRC-32 at memory speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crvx {

// True when this build has the whole-buffer decoder.
bool HaveWholeInflate();

enum class WholeInflateStatus { Ok, Damaged, Unavailable };

struct WholeInflateResult {
    WholeInflateStatus status = WholeInflateStatus::Ok;
    std::string message;  // why the data is damaged
};

// Decodes the raw deflate stream at the start of in[0, inSize) into exactly outSize bytes
// of out. Bytes after the end of the stream are ignored, as a streaming decoder ignores them.
WholeInflateResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// CRC-32 as ZIP uses it, continuing from crc (0 for a start).
uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n);

}  // namespace crvx
