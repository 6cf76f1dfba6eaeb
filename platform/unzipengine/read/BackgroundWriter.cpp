#include "read/BackgroundWriter.h"

#include <algorithm>

#include "system/WholeInflate.h"

namespace crvx {

BackgroundWriter::BackgroundWriter(MemberSink& sink, size_t bufferSize)
    : m_sink(sink), m_bufferSize(std::max<size_t>(bufferSize, 1)), m_mostHeld(kHeldBuffers * bufferSize)
{
    for (size_t i = 0; i < kHeldBuffers; ++i)
        m_free.emplace_back(bufferSize);
    m_thread = std::thread([this] { Run(); });
}

BackgroundWriter::~BackgroundWriter()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_failed = true;  // abandoned: nothing more is written
    }
    m_changed.notify_all();
    m_thread.join();
}

bool BackgroundWriter::Take(Bytes& buffer, size_t offset, size_t n)
{
    const size_t size = buffer.size();
    Bytes other;
    {
        std::unique_lock lock(m_mutex);
        // A buffer larger than the bound is taken once the writer holds nothing else: a
        // whole piece is written while the next one is decoded, never two behind it.
        m_changed.wait(lock, [&] { return m_failed || m_held == 0 || m_held + size <= m_mostHeld; });
        if (m_failed)
            return false;
        // In its place one the writer is done with, of the same size.
        if (size == m_bufferSize && !m_free.empty()) {
            other = std::move(m_free.back());
            m_free.pop_back();
        } else if (size != m_bufferSize && m_spare.size() == size) {
            other.swap(m_spare);
        }
    }
    // The first time a size is seen there is none: it is made before the buffer changes
    // hands, so that a lack of memory leaves the caller its own (only this thread adds to
    // what the writer holds, so the wait above still holds).
    if (other.size() != size)
        other = Bytes(size);
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return false;
        m_held += size;
        m_full.push_back({std::move(buffer), offset, n});
    }
    m_changed.notify_all();
    buffer = std::move(other);
    return true;
}

bool BackgroundWriter::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    return !m_failed;
}

void BackgroundWriter::Run()
{
    for (;;) {
        Chunk chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_failed || !m_full.empty() || m_closing; });
            if (m_failed || m_full.empty())
                return;
            chunk = std::move(m_full.front());
            m_full.pop_front();
        }
        // In slices of the decoders' buffer size: each is checksummed while it is still in
        // the cache it is written from, and the sink sees writes of the size it always sees
        // (its count of bytes done and its look at a stop come as often).
        bool ok = true;
        const uint8_t* p = chunk.buffer.data() + chunk.offset;
        for (size_t done = 0; ok && done < chunk.size; done += m_bufferSize) {
            const size_t n = std::min(m_bufferSize, chunk.size - done);
            m_crc = Crc32(m_crc, p + done, n);
            ok = m_sink.Write(p + done, n);
        }
        {
            std::lock_guard lock(m_mutex);
            m_held -= chunk.buffer.size();
            // Kept for a later Take: no more buffers of the decoders' size than the writer
            // may hold, and one other (a caller that hands over buffers of ever new sizes
            // makes no pile of them).
            if (chunk.buffer.size() != m_bufferSize)
                m_spare = std::move(chunk.buffer);
            else if (m_free.size() < kHeldBuffers)
                m_free.push_back(std::move(chunk.buffer));
            if (!ok)
                m_failed = true;
        }
        m_changed.notify_all();
    }
}

}  // namespace crvx
