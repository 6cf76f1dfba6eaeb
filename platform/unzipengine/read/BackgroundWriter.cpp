#include "read/BackgroundWriter.h"

#include "system/WholeInflate.h"

namespace crvx {

BackgroundWriter::BackgroundWriter(MemberSink& sink, size_t bufferSize) : m_sink(sink)
{
    for (size_t i = 1; i < kBuffers; ++i)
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

bool BackgroundWriter::Take(Bytes& buffer, size_t n)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failed || !m_free.empty(); });
    if (m_failed)
        return false;
    m_full.emplace_back(std::move(buffer), n);
    buffer = std::move(m_free.back());
    m_free.pop_back();
    m_changed.notify_all();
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
        std::pair<Bytes, size_t> chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_failed || !m_full.empty() || m_closing; });
            if (m_failed || m_full.empty())
                return;
            chunk = std::move(m_full.front());
            m_full.pop_front();
        }
        m_crc = Crc32(m_crc, chunk.first.data(), chunk.second);
        bool ok = m_sink.Write(chunk.first.data(), chunk.second);
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(chunk.first));
            if (!ok)
                m_failed = true;
        }
        m_changed.notify_all();
    }
}

}  // namespace crvx
