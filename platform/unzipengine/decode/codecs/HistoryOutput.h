// Output of the old PKZIP methods: bytes and back-references into what was written before,
// up to the member's declared size (these streams have no end mark: they end with it).
#pragma once

#include <cstdint>
#include <memory>

#include "decode/codecs/CodecInput.h"

namespace crvx::codecs {

class HistoryOutput {
public:
    HistoryOutput(uint64_t expected, const OutputSink& sink);

    static constexpr size_t kMaxWindow = 64 * 1024;

    bool Done() const { return m_left == 0; }

    // False once the sink stopped (Stopped() says why).
    bool Put(uint8_t byte)
    {
        if (m_left == 0)
            return true;
        m_buffer[m_pos++] = byte;
        --m_left;
        return m_pos < kFlushAt || Flush();
    }
    // Copies length bytes from distance back (1 = the last byte, at most kMaxWindow); what lies before the
    // start of the member reads as zeros, as PKZIP's zero-filled window did. Stops at the
    // declared size.
    bool Copy(size_t distance, size_t length);
    // Hands everything pending to the sink.
    bool Flush();
    // Once the declared size is reached: flushes, and fails the member when its bits ran
    // past the end of its data.
    DecodeResult Finish(const BitReader& bits, const InputBuffer& in);
    DecodeResult Stopped() const { return m_out.Stopped(); }

private:
    static constexpr size_t kChunk = 256 * 1024;
    static constexpr size_t kFlushAt = kMaxWindow + kChunk;

    CappedOutput m_out;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_pos = kMaxWindow;  // the first kMaxWindow bytes are the zero-filled history
    size_t m_flushed = kMaxWindow;
    uint64_t m_left;
};

}  // namespace crvx::codecs
