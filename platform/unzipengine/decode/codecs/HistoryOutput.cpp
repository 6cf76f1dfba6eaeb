/*
 * Collects decoded bytes in one buffer that is both the pending output and the window that
 * back-references read. Put and Copy append at m_pos; when it reaches kFlushAt, Flush hands over
 * the bytes not yet sent and slides the last kMaxWindow bytes to the front, so that later
 * distances still find their source.
 */
#include "decode/codecs/HistoryOutput.h"

#include <algorithm>
#include <cstring>

namespace crvx::codecs {

HistoryOutput::HistoryOutput(uint64_t expected, const OutputSink& sink)
    : m_out(expected, sink), m_buffer(new uint8_t[kFlushAt + 1]()), m_left(expected)
{
}

bool HistoryOutput::Copy(size_t distance, size_t length)
{
    length = static_cast<size_t>(std::min<uint64_t>(length, m_left));
    while (length > 0) {
        size_t n = std::min(length, kFlushAt - m_pos);
        // The window in front of m_pos always holds kMaxWindow bytes (zeros at the start).
        const uint8_t* src = m_buffer.get() + m_pos - distance;
        uint8_t* dst = m_buffer.get() + m_pos;
        // Goes forward byte by byte because source and target may overlap: distance 1 repeats the
        // last byte n times.
        for (size_t i = 0; i < n; ++i)
            dst[i] = src[i];
        m_pos += n;
        m_left -= n;
        length -= n;
        if (m_pos == kFlushAt && !Flush())
            return false;
    }
    return true;
}

bool HistoryOutput::Flush()
{
    if (!m_out.Put(m_buffer.get() + m_flushed, m_pos - m_flushed))
        return false;
    if (m_pos >= kFlushAt) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos - kMaxWindow, kMaxWindow);
        m_pos = kMaxWindow;
    }
    m_flushed = m_pos;
    return true;
}

DecodeResult HistoryOutput::Finish(const BitReader& bits, const InputBuffer& in)
{
    if (!Flush())
        return Stopped();
    if (bits.Overran())
        return InputProblem(in);
    return {};
}

}  // namespace crvx::codecs
