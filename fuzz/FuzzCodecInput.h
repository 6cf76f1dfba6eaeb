// What the codec harnesses share: an input of compressed bytes from memory, and one decode
// whose output is counted and checked against the declared size.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decode/Decoder.h"

namespace fuzzcodec {

class MemoryInput : public crvx::RawInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    long Read(uint8_t* p, size_t size) override
    {
        // Pieces of varying size, so refills happen at every position.
        size_t n = size < m_size - m_at ? size : m_size - m_at;
        if (n > 1 + (m_at % 61) * 97)
            n = 1 + (m_at % 61) * 97;
        std::memcpy(p, m_data + m_at, n);
        m_at += n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return "read failed"; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Decodes and aborts on a broken promise: more output than declared, or success with less.
inline void DecodeOnce(uint16_t method, uint16_t flags, uint64_t declared, const uint8_t* data,
                       size_t size, uint64_t memoryLimit)
{
    MemoryInput in(data, size);
    crvx::DecodeBuffers buffers;
    uint64_t total = 0;
    crvx::OutputSink sink = [&](const uint8_t* p, size_t n) {
        volatile uint8_t touch = n ? p[n - 1] : 0;  // the bytes must be readable
        (void)touch;
        total += n;
        return true;
    };
    crvx::DecodeResult r = crvx::Decode(method, in, declared, buffers, sink, memoryLimit, flags);
    if (total > declared || (r.status == crvx::DecodeStatus::Ok && total != declared))
        std::abort();
}

}  // namespace fuzzcodec
