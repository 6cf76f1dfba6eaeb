#include "MemberSinks.h"

#include <unistd.h>

#include <cerrno>

namespace crvx {

bool TextSink::Write(const uint8_t* p, size_t n)
{
    if (n > m_limit - m_text.size()) {
        m_overflowed = true;
        return false;
    }
    m_text.append(reinterpret_cast<const char*>(p), n);
    return true;
}

bool FileSink::WriteAll(const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t done = write(m_fd, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            m_error = done < 0 ? errno : EIO;
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool FileSink::Write(const uint8_t* p, size_t n)
{
    if (m_stop.load(std::memory_order_relaxed))
        return false;
    if (!m_crlf)
        return WriteAll(p, n);
    // LF, CR and CR LF all become CR LF.
    m_converted.clear();
    m_converted.reserve(n + n / 8 + 2);
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = p[i];
        if (m_lastCR && c != '\n')
            m_converted.push_back('\n');
        if (c == '\n' && !m_lastCR)
            m_converted.push_back('\r');
        m_converted.push_back(c);
        m_lastCR = c == '\r';
    }
    return WriteAll(m_converted.data(), m_converted.size());
}

bool FileSink::Finish()
{
    if (m_crlf && m_lastCR) {
        m_lastCR = false;
        const uint8_t lf = '\n';
        return WriteAll(&lf, 1);
    }
    return true;
}

bool FileSink::Reset()
{
    m_lastCR = false;
    if (ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

}  // namespace crvx
