// Where decoded member data goes: a new file (optionally with CR LF line ends), a short
// text (a link's target), or nowhere (testing).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "read/MemberReader.h"
#include "system/CallSignals.h"

namespace crvx {

// Discards the data (counting it); stops when asked to. Takes it at offsets too.
class NullSink : public MemberSink {
public:
    explicit NullSink(const CallSignals& signals) : m_signals(signals) {}
    bool Write(const uint8_t*, size_t n) override
    {
        if (m_signals.Stopped())
            return false;
        m_signals.Count(n);
        m_counted += n;
        return true;
    }
    bool WritesAtOffsets() const override { return true; }
    bool WriteAt(uint64_t, const uint8_t* p, size_t n) override { return Write(p, n); }
    bool Reset() override
    {
        m_signals.Uncount(m_counted);
        m_counted = 0;
        return true;
    }
    uint64_t Counted() const { return m_counted; }  // since the last Reset

private:
    const CallSignals& m_signals;
    std::atomic<uint64_t> m_counted{0};
};

// Keeps the data in memory, up to a small limit.
class TextSink : public MemberSink {
public:
    explicit TextSink(size_t limit) : m_limit(limit) {}
    bool Write(const uint8_t* p, size_t n) override;
    bool Reset() override
    {
        m_text.clear();
        return true;
    }
    const std::string& Text() const { return m_text; }
    bool Overflowed() const { return m_overflowed; }

private:
    size_t m_limit;
    std::string m_text;
    bool m_overflowed = false;
};

// Writes to an open file descriptor (owned by the caller), which starts empty. Runs of
// zeros are left as holes: a disk image or sparse file comes back without filling the disk.
// The bytes taken are counted in signals. Without line-end conversion it takes bytes at
// their offsets too, from several threads at once.
class FileSink : public MemberSink {
public:
    FileSink(int fd, bool bCrLf, const CallSignals& signals)
        : m_fd(fd), m_crlf(bCrLf), m_signals(signals)
    {
    }
    bool Write(const uint8_t* p, size_t n) override;
    bool Reset() override;
    bool WritesAtOffsets() const override { return !m_crlf; }
    bool WriteAt(uint64_t offset, const uint8_t* p, size_t n) override;
    // Writes what is still pending (a final CR). False on a write error.
    bool Finish();
    int Error() const { return m_error; }  // errno of the failed write, 0 otherwise
    uint64_t Counted() const { return m_counted; }  // since the last Reset

private:
    bool WriteAll(const uint8_t* p, size_t n);
    bool WriteOrSkip(const uint8_t* p, size_t n);

    int m_fd;
    bool m_crlf;
    const CallSignals& m_signals;
    std::atomic<uint64_t> m_counted{0};  // since the last Reset
    bool m_lastCR = false;
    std::mutex m_writing;    // one write to the file at a time
    std::mutex m_mutex;      // guards the three below while WriteAt runs on several threads
    uint64_t m_written = 0;  // file offset reached, holes included
    uint64_t m_end = 0;      // size the file has so far
    int m_error = 0;
    std::vector<uint8_t> m_converted;
};

}  // namespace crvx
