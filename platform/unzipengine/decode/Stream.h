// What every decoder and every layer around one shares: the compressed input, the sink for
// decoded bytes, the outcome of a decode and the buffers a thread reuses. The dispatcher
// (Decoder.h) picks the decoder; the decoders themselves need only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/Bytes.h"

namespace crvx {

// Compressed bytes of one member, in order. Read returns the number of bytes (0 at the end)
// or -1 on failure, with Error() saying why.
class RawInput {
public:
    virtual ~RawInput() = default;
    virtual long Read(uint8_t* pBuffer, size_t size) = 0;
    virtual std::string Error() const = 0;
};

// Takes decompressed bytes; returns false to stop (the sink keeps its own reason).
using OutputSink = std::function<bool(const uint8_t*, size_t)>;

// Output written at offsets, by several threads at once: how a decoder that works on pieces
// of a member in parallel hands on its bytes. write may be called from any thread, each byte
// once; false stops the decoder (the sink keeps its reason). A decoder that wrote through it
// sets used and the CRC-32 of the whole output, in order.
struct OffsetOutput {
    std::function<bool(uint64_t offset, const uint8_t* p, size_t n)> write;
    bool used = false;
    uint32_t crc = 0;
};

// NoMemory: an allocation failed (the data may be fine).
enum class DecodeStatus { Ok, Damaged, ReadFailed, SinkStopped, Unsupported, NoMemory };

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::string message;  // empty on success
};

DecodeResult Damaged(std::string why);
// Damaged deflate data, with zlib's own word on it when it gave one (null otherwise).
DecodeResult BadDeflateData(const char* zlibMessage);
// Why a member is damaged, in the words every decoder uses for it.
inline constexpr char kEndsEarly[] = "the compressed data ends too early";
inline constexpr char kTooMuchMemory[] = "the member asks for too much memory to decode";
// A lack of memory, which says nothing about the data.
inline constexpr char kNoMemory[] = "not enough memory to decode it";
DecodeResult NoMemory();

// Buffers one thread reuses for every member it decodes.
struct DecodeBuffers {
    Bytes in = Bytes(256 * 1024);
    Bytes out = Bytes(256 * 1024);
    // A small deflated member and its output, whole (grown on demand, to a few MiB).
    Bytes wholeIn, wholeOut;
    // A large deflated member's piece of output (ChunkedInflate.h), handed on whole from
    // here: a sink may take it over as it takes out. Given back after each member.
    Bytes piece;
};

// Why a member of an unsupported method is skipped, naming the method.
std::string UnsupportedMethodMessage(uint16_t method);

}  // namespace crvx
