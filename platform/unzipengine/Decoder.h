// Decompression of one member's data, whatever its method, in fixed-size buffers: memory
// never grows with what a member claims, and output beyond the declared size is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
inline constexpr char kNoMemory[] = "not enough memory to decode it";
DecodeResult NoMemory();

// Buffers one thread reuses for every member it decodes.
struct DecodeBuffers {
    std::vector<uint8_t> in = std::vector<uint8_t>(256 * 1024);
    std::vector<uint8_t> out = std::vector<uint8_t>(256 * 1024);
    // A small deflated member and its output, whole (grown on demand, to a few MiB).
    std::vector<uint8_t> wholeIn, wholeOut;
};

bool IsSupportedMethod(uint16_t method);

// The method's name in words, as the listing shows it ("Stored", "Deflated", ...).
const char* MethodName(uint16_t method);

// Why a member of an unsupported method is skipped, naming the method.
std::string UnsupportedMethodMessage(uint16_t method);

// Memory a member's decoder may touch beyond the fixed buffers (0 for methods with a small
// fixed state); what is reserved from the call's MemoryBudget before decoding it.
uint64_t DecoderMemory(uint16_t method, uint64_t declaredSize);

// Decodes the whole member. Produces exactly expectedSize bytes or fails. A member whose
// dictionary or window would exceed memoryLimit is refused as asking for too much memory.
// flags: the member's general-purpose flags (Implode keeps its parameters there).
DecodeResult Decode(uint16_t method, RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                    const OutputSink& out, uint64_t memoryLimit, uint16_t flags = 0);

}  // namespace crvx
