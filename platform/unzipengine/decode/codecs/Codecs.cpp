/*
 * Routes a ZIP method number to the decoder for it, tells beforehand whether there is one and how
 * much memory it needs, and keeps no state between calls.
 */
#include "decode/codecs/Codecs.h"

#include "decode/codecs/Deflate64.h"
#include "decode/codecs/Legacy.h"
#include "decode/codecs/Ppmd.h"

namespace crvx::codecs {

namespace {
enum : uint16_t { kShrink = 1, kReduce1 = 2, kReduce4 = 5, kImplode = 6, kDeflate64 = 9, kPpmd = 98 };
}

// Has to list the same methods as the switch in Decode, which answers others with Unsupported.
bool Handles(uint16_t method)
{
    switch (method) {
    case kShrink:
    case kReduce1:
    case kReduce1 + 1:
    case kReduce1 + 2:
    case kReduce4:
    case kImplode:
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
                    const OutputSink& sink, uint64_t memoryLimit, uint16_t flags)
{
    switch (method) {
    case kShrink: return DecodeShrink(in, expectedSize, buffers, sink);
    case kReduce1:
    case kReduce1 + 1:
    case kReduce1 + 2:
    // Methods 2 to 5 become 1 to 4: kReduce4 passes 5 - 1 = 4.
    case kReduce4: return DecodeReduce(in, method - 1u, expectedSize, buffers, sink);
    case kImplode: return DecodeImplode(in, flags, expectedSize, buffers, sink);
    case kDeflate64: return DecodeDeflate64(in, expectedSize, buffers, sink);
    // The only decoder given memoryLimit, and the only one whose memory MemoryFor works out from
    // the declared size.
    case kPpmd: return DecodePpmd(in, expectedSize, buffers, sink, memoryLimit);
    default:
        return {DecodeStatus::Unsupported, UnsupportedMethodMessage(method)};
    }
}

}  // namespace crvx::codecs
