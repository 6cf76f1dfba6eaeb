#include "BackgroundWriter.h"

#include <zlib.h>

#include <cstring>

namespace crvx {

BackgroundWriter::BackgroundWriter(MemberSink& sink)
    : m_sink(sink), m_chunks(kChunks, std::vector<uint8_t>(kChunk)), m_lengths(kChunks, 0)
{
    m_crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    m_thread = std::thread([this] { Run(); });
}

BackgroundWriter::~BackgroundWriter()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_failed = true;  // nothing more is written
        }
        m_changed.notify_all();
        m_thread.join();
    }
}

bool BackgroundWriter::Write(const uint8_t* p, size_t n)
{
    while (n > 0) {
        size_t slot = m_handed % kChunks;
        size_t room = kChunk - m_lengths[slot];
        size_t take = n < room ? n : room;
        std::memcpy(m_chunks[slot].data() + m_lengths[slot], p, take);
        m_lengths[slot] += take;
        p += take;
        n -= take;
        if (m_lengths[slot] == kChunk)
            Hand();
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return false;
    }
    return true;
}

void BackgroundWriter::Hand()
{
    std::unique_lock lock(m_mutex);
    ++m_handed;
    m_changed.notify_all();
    // Wait for a free chunk to fill next.
    m_changed.wait(lock, [&] { return m_failed || m_handed - m_written < kChunks; });
    m_lengths[m_handed % kChunks] = 0;
}

bool BackgroundWriter::Finish()
{
    if (m_lengths[m_handed % kChunks] > 0)
        Hand();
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
        size_t slot;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_failed || m_written < m_handed || m_closing; });
            if (m_failed || m_written == m_handed)
                return;
            slot = m_written % kChunks;
        }
        const uint8_t* data = m_chunks[slot].data();
        size_t length = m_lengths[slot];
        m_crc = static_cast<uint32_t>(crc32(m_crc, data, static_cast<uInt>(length)));
        bool ok = m_sink.Write(data, length);
        {
            std::lock_guard lock(m_mutex);
            ++m_written;
            if (!ok)
                m_failed = true;
        }
        m_changed.notify_all();
    }
}

}  // namespace crvx
