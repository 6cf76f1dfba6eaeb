#include "read/MemberSinks.h"

#include "system/FileDescriptor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

namespace {

bool AllZero(const uint8_t* p, size_t n)
{
    return n > 0 && p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0;
}

}  // namespace

bool FileSink::WriteAll(const uint8_t* p, size_t n)
{
    const size_t done = PWriteAll(m_fd, p, n, m_written, m_error);
    m_written += done;
    if (done < n)
        return false;
    m_end = m_written;
    return true;
}

bool FileSink::WriteOrSkip(const uint8_t* p, size_t n)
{
    // Skipped zeros read back as zeros; the file system keeps a hole wherever a whole
    // block of it was skipped.
    if (AllZero(p, n)) {
        m_written += n;
        return true;
    }
    return WriteAll(p, n);
}

bool FileSink::Write(const uint8_t* p, size_t n)
{
    if (m_signals.Stopped())
        return false;
    m_signals.Count(n);
    m_counted += n;
    if (!m_crlf)
        return WriteOrSkip(p, n);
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

bool FileSink::WriteAt(uint64_t offset, const uint8_t* p, size_t n)
{
    if (m_signals.Stopped())
        return false;
    m_signals.Count(n);
    m_counted += n;
    // Slices of zeros are left as holes; the slices between them go in one write each. The
    // kernel lets one write into a file at a time anyway, and writers that wait for it there
    // spin: here they sleep on a lock of our own instead (on tmpfs, with 13 writers, that
    // took the system time of a 1 GiB member from about 4 s to 0.7 s, in the same wall time).
    constexpr size_t kSlice = 256u << 10;
    uint64_t written = 0;
    for (size_t done = 0; done < n;) {
        size_t len = std::min(kSlice, n - done);
        if (AllZero(p + done, len)) {
            done += len;
            continue;
        }
        while (done + len < n && !AllZero(p + done + len, std::min(kSlice, n - done - len)))
            len += std::min(kSlice, n - done - len);
        int error = 0;
        std::unique_lock turn(m_writing);
        const size_t put = PWriteAll(m_fd, p + done, len, offset + done, error);
        turn.unlock();
        if (put < len) {
            std::lock_guard lock(m_mutex);
            m_error = error;
            return false;
        }
        done += len;
        written = done;
    }
    std::lock_guard lock(m_mutex);
    m_written = std::max(m_written, offset + n);
    if (written)
        m_end = std::max(m_end, offset + written);
    return true;
}

bool FileSink::Finish()
{
    if (m_crlf && m_lastCR) {
        m_lastCR = false;
        const uint8_t lf = '\n';
        return WriteAll(&lf, 1);
    }
    // A hole at the end still counts to the size.
    if (m_written > m_end && ftruncate(m_fd, static_cast<off_t>(m_written)) != 0) {
        m_error = errno;
        return false;
    }
    m_end = m_written;
    return true;
}

bool FileSink::Reset()
{
    m_signals.Uncount(m_counted);
    m_counted = 0;
    m_lastCR = false;
    m_written = m_end = 0;
    if (ftruncate(m_fd, 0) != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

}  // namespace crvx
