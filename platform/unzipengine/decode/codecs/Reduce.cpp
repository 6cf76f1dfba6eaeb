#include "decode/codecs/HistoryOutput.h"
#include "decode/codecs/Legacy.h"

namespace crvx::codecs {

namespace {

constexpr uint8_t kDle = 144;  // starts a back-reference in the expanded stream

// Bits that index a follower set of n bytes: enough for n - 1, and at least one.
unsigned IndexBits(unsigned n)
{
    unsigned bits = 1;
    while ((1u << bits) < n)
        ++bits;
    return bits;
}

DecodeResult Bad(const char* why) { return Damaged(std::string("bad reduced data (") + why + ")"); }

}  // namespace

DecodeResult DecodeReduce(RawInput& raw, unsigned factor, uint64_t expectedSize,
                          DecodeBuffers& buffers, const OutputSink& sink)
{
    InputBuffer in(raw, buffers.in);
    BitReader bits(in);
    HistoryOutput out(expectedSize, sink);

    // For each byte, the bytes that most often follow it, stored for 255 down to 0.
    uint8_t followers[256][32];
    uint8_t count[256];
    for (int j = 255; j >= 0; --j) {
        count[j] = static_cast<uint8_t>(bits.Take(6));
        if (count[j] > 32)
            return Bad("follower set larger than 32");
        for (unsigned k = 0; k < count[j]; ++k)
            followers[j][k] = static_cast<uint8_t>(bits.Take(8));
    }
    if (in.Broken() || bits.Overran())
        return InputProblem(in);

    const unsigned lengthMask = 0xFFu >> factor;  // the length's bits in the byte after DLE
    unsigned last = 0;
    int state = 0;
    unsigned v = 0, length = 0;
    while (!out.Done()) {
        if (in.Broken() || bits.Overran())
            return InputProblem(in);
        // Stage one: the next byte of the reduced stream, from the previous byte's followers.
        unsigned c;
        if (count[last] == 0 || bits.Take(1) == 1) {
            c = bits.Take(8);
        } else {
            unsigned i = bits.Take(IndexBits(count[last]));
            if (i >= count[last])
                return Bad("follower index out of range");
            c = followers[last][i];
        }
        last = c;
        // Stage two: DLE sequences become back-references.
        bool ok = true;
        switch (state) {
        case 0:
            if (c != kDle)
                ok = out.Put(static_cast<uint8_t>(c));
            else
                state = 1;
            break;
        case 1:
            if (c == 0) {
                ok = out.Put(kDle);
                state = 0;
            } else {
                v = c;
                length = v & lengthMask;
                state = length == lengthMask ? 2 : 3;
            }
            break;
        case 2:
            length += c;
            state = 3;
            break;
        default: {
            size_t distance = ((v >> (8 - factor)) << 8) + c + 1;
            ok = out.Copy(distance, length + 3);
            state = 0;
            break;
        }
        }
        if (!ok)
            return out.Stopped();
    }
    return out.Finish(bits, in);
}

}  // namespace crvx::codecs
