// The block-header guess at every bit of arbitrary bytes, and the piecewise inflater on them
// through the method's entry (a large declared size takes the piecewise path).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CentralDirectory.h"
#include "Decoder.h"
#include "large/ChunkedInflate.h"

namespace {

class BytesInput : public crvx::RawInput {
public:
    BytesInput(const uint8_t* p, size_t n) : m_p(p), m_left(n) {}
    long Read(uint8_t* out, size_t n) override
    {
        n = n < m_left ? n : m_left;
        std::memcpy(out, m_p, n);
        m_p += n;
        m_left -= n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return "read failed"; }

private:
    const uint8_t* m_p;
    size_t m_left;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(size + 8);
    for (uint64_t bit = 0; bit < size * 8; ++bit)
        crvx::deflateblocks::LooksLikeDynamicBlock(padded.data(), bit, size * 8);
    BytesInput in(data, size);
    crvx::DecodeBuffers buffers;
    crvx::Decode(crvx::MethodDeflated, in, 64u << 20, buffers, [](const uint8_t*, size_t) { return true; }, 1u << 30);
    return 0;
}
