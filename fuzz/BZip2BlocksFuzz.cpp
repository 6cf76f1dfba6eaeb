// The threaded bzip2 decoder on arbitrary bytes: block magics anywhere, pieces that fail and
// are joined, a stream CRC that lies. It must end with a result, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Decoder.h"
#include "large/ParallelBZip2.h"

namespace {

class BytesInput : public crvx::RawInput {
public:
    BytesInput(const uint8_t* p, size_t n) : m_p(p), m_left(n) {}
    long Read(uint8_t* out, size_t n) override
    {
        n = n < m_left ? n : m_left;
        // Uneven pieces, as reads from a file may come.
        if (n > 1 + m_left % 977)
            n = 1 + m_left % 977;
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
    BytesInput in(data, size);
    uint64_t total = 0;
    crvx::DecodeBZip2Parallel(in, 3, [&](const uint8_t*, size_t n) {
        total += n;
        return total < (64u << 20);
    });
    return 0;
}
