#include "Codecs.h"

#include "Deflate64.h"
#include "Ppmd.h"

namespace crvx::codecs {

namespace {
enum : uint16_t { kDeflate64 = 9, kPpmd = 98 };
}

bool Handles(uint16_t method)
{
    switch (method) {
    case kDeflate64:
    case kPpmd:
        return true;
    default:
        return false;
    }
}

uint64_t MemoryFor(uint16_t method, uint64_t declaredSize)
{
    switch (method) {
    case kPpmd: return PpmdMemory(declaredSize);
    default:
        return 0;  // small fixed state
    }
}

DecodeResult Decode(uint16_t method, RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                    const OutputSink& sink, uint64_t memoryLimit)
{
    switch (method) {
    case kDeflate64: return DecodeDeflate64(in, expectedSize, buffers, sink);
    case kPpmd: return DecodePpmd(in, expectedSize, buffers, sink, memoryLimit);
    default:
        return {DecodeStatus::Unsupported, UnsupportedMethodMessage(method)};
    }
}

}  // namespace crvx::codecs
