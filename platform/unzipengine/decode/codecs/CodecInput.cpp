/*
 * Keeps a decoder's compressed input topped up, in bytes and in bits, and turns a dry or failed
 * source into zeros plus a verdict the decoder asks for afterwards.
 */
#include "decode/codecs/CodecInput.h"

#include <algorithm>

namespace crvx::codecs {

DecodeResult InputProblem(const InputBuffer& in)
{
    if (in.ReadFailed())
        return {DecodeStatus::ReadFailed, in.Error()};
    return Damaged(kEndsEarly);
}

void InputBuffer::Fill()
{
    uint8_t* base = m_buffer.data();
    size_t rest = static_cast<size_t>(m_end - m_pos);
    if (m_pos != nullptr)
        m_takenBefore += static_cast<uint64_t>(m_pos - m_start);
    if (rest > 0)
        std::memmove(base, m_pos, rest);
    m_start = m_pos = base;
    m_end = base + rest;
    // kPad bytes are held back from the reads, so the zeros below fit behind whatever was read.
    size_t room = m_buffer.size() - rest - kPad;
    while (!m_ended && m_end - base < 8) {
        long got = m_in.Read(base + rest, room);
        if (got < 0) {
            m_readFailed = true;
            m_ended = true;
        } else if (got == 0) {
            m_ended = true;
        } else {
            rest += static_cast<size_t>(got);
            room -= static_cast<size_t>(got);
            // Only source bytes count here, not padding, so Taken() going past this number shows
            // an overrun.
            m_real += static_cast<uint64_t>(got);
            m_end = base + rest;
        }
    }
    if (m_ended && m_end - base < 8) {
        // Zeros past the end: the decoders' lookahead may need them, valid data never uses them.
        std::memset(base + rest, 0, kPad);
        m_end = base + rest + kPad;
        m_padding += kPad;
    }
}

void BitReader::SlowRefill()
{
    while (m_count <= 56) {
        // The buffer may already hold this byte above m_count; it is the same byte, so the OR
        // changes nothing.
        m_bits |= uint64_t{m_in.Byte()} << m_count;
        m_count += 8;
    }
}

}  // namespace crvx::codecs
