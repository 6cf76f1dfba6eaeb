#include "read/StoredCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "system/Bytes.h"
#include "system/AllocationFaults.h"
#include "system/FileDescriptor.h"
#include "read/MemberMessages.h"
#include "system/WholeInflate.h"

namespace crvx {

namespace {

constexpr size_t kChunk = 4u << 20;
constexpr uint64_t kPage = 4096;
// Through user space the bytes pass in pieces that stay in the CPU's cache between the read
// and the write (and the CRC, when it is summed here).
constexpr size_t kHandPiece = 256u << 10;
// From this size on the CRC is summed behind the copy, on a second thread. Measured on 1 GiB
// copied by hand from ext4 to ext4: 0.334 s with the summing and writing behind the reading
// (one thread reading, the other summing and writing) to 0.310 s (cp: 0.30 s); into tmpfs the
// same.
constexpr uint64_t kSumBehindFrom = 16u << 20;
// Pieces the kernel copies at once: large, so that the copy runs at the file systems' speed.
constexpr size_t kCopyPiece = 16u << 20;

CopyResult ReadError(ssize_t got) { return {CopyStatus::Damaged, DataReadError(got)}; }

// copy_file_range's refusals that mean "not between these two files": copy by hand instead.
bool Unsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// Sums the member's bytes behind the copy, on a thread of its own, so the copy in the kernel
// never waits for the CRC. They are read from the archive: reading the new file back while the
// copy writes it contends for its pages.
class BackChecker {
public:
    BackChecker(int fd, uint64_t offset) : m_fd(fd), m_offset(offset), m_thread([this] { Run(); }) {}
    ~BackChecker() { Finish(); }
    // The first `bytes` of the member are copied.
    void Copied(uint64_t bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_copied = bytes;
        }
        m_changed.notify_one();
    }
    // Waits for the sum of everything copied; false with *problem when a read failed.
    bool Finish(uint32_t* crc = nullptr, std::string* problem = nullptr)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        if (crc)
            *crc = m_sum;
        if (problem)
            *problem = m_problem;
        return m_problem.empty();
    }

private:
    void Run()
    {
        std::vector<uint8_t> buffer(kChunk);
        uint64_t checked = 0;
        for (;;) {
            uint64_t copied;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_closing || m_copied > checked; });
                copied = m_copied;
                if (copied == checked)
                    return;  // closing, and all is summed
            }
            while (checked < copied) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(copied - checked, kChunk));
                const ssize_t back = PRead(m_fd, buffer.data(), n, m_offset + checked);
                if (back != static_cast<ssize_t>(n)) {
                    m_problem = DataReadError(back);  // here, where errno is this thread's
                    return;
                }
                m_sum = Crc32(m_sum, buffer.data(), n);
                checked += n;
            }
        }
    }

    const int m_fd;
    const uint64_t m_offset;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_copied = 0;
    bool m_closing = false;
    uint32_t m_sum = 0;  // the thread's until it is joined
    std::string m_problem;  // why a read failed
    std::thread m_thread;
};

// Writes each piece after the one before; keeps the errno of a failed write.
class PieceWriter {
public:
    explicit PieceWriter(int fd) : m_fd(fd) {}
    bool Write(const uint8_t* p, size_t n)
    {
        if (PWriteAll(m_fd, p, n, m_at, m_error) != n)
            return false;
        m_at += n;
        return true;
    }
    int Error() const { return m_error; }

private:
    const int m_fd;
    uint64_t m_at = 0;
    int m_error = 0;
};

CopyResult CopyByHand(int archiveFd, uint64_t offset, uint64_t size, int outFd, uint32_t crc,
                      const CallSignals& signals, bool beside)
{
    // Read and written here through one buffer that stays in the cache, as a plain copy is;
    // a large member's CRC is summed behind it on a second thread, from the archive.
    PieceWriter file(outFd);
    std::unique_ptr<BackChecker> checker;
    if (beside && size >= kSumBehindFrom) {
        try {
            faults::BeforeThreadStart();
            checker = std::make_unique<BackChecker>(archiveFd, offset);
        } catch (const std::system_error&) {
            // No thread to be had: all of it on this one.
        }
    }
    Bytes buffer(static_cast<size_t>(std::min<uint64_t>(size, kHandPiece)));
    uint32_t sum = 0;
    for (uint64_t done = 0; done < size;) {
        if (signals.Stopped())
            return {CopyStatus::Stopped, {}};
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - done, kHandPiece));
        const ssize_t r = PRead(archiveFd, buffer.data(), n, offset + done);
        if (r <= 0)
            return ReadError(r);
        const size_t got = static_cast<size_t>(r);
        if (!file.Write(buffer.data(), got))
            return {CopyStatus::WriteFailed, {}, file.Error()};
        if (!checker)
            sum = Crc32(sum, buffer.data(), got);
        done += got;
        signals.Count(got);
        if (checker)
            checker->Copied(done);
    }
    if (checker) {
        std::string problem;
        if (!checker->Finish(&sum, &problem))
            return {CopyStatus::Damaged, problem};
    }
    if (sum != crc)
        return {CopyStatus::Damaged, kCrcError};
    return {};
}

}  // namespace

CopyResult CopyStored(int archiveFd, uint64_t offset, uint64_t size, int outFd, uint32_t crc,
                      const CallSignals& signals, bool beside)
{
    // The kernel copies fast, or clones, only whole pages: a member's data seldom starts on a
    // page boundary of the archive, and then reading and writing through the cache is faster
    // (measured on ext4 and tmpfs). Without a second thread for the CRC, by hand as well.
    if (size == 0 || offset % kPage != 0 || !beside)
        return CopyByHand(archiveFd, offset, size, outFd, crc, signals, beside);
    std::unique_ptr<BackChecker> checker;
    try {
        faults::BeforeThreadStart();
        checker = std::make_unique<BackChecker>(archiveFd, offset);
    } catch (const std::system_error&) {
        return CopyByHand(archiveFd, offset, size, outFd, crc, signals, false);
    }
    for (uint64_t done = 0; done < size;) {
        if (signals.Stopped())
            return {CopyStatus::Stopped, {}};
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - done, kCopyPiece));
        loff_t from = static_cast<loff_t>(offset + done), to = static_cast<loff_t>(done);
        ssize_t copied;
        do
            copied = copy_file_range(archiveFd, &from, outFd, &to, n, 0);
        while (copied < 0 && errno == EINTR);
        // Between two file systems, by hand (sendfile, page by page through a pipe, is slower
        // there than reading and writing).
        if (copied < 0 && Unsupported(errno) && done == 0)
            return CopyByHand(archiveFd, offset, size, outFd, crc, signals, beside);
        if (copied < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
            return {CopyStatus::WriteFailed, {}, errno};
        if (copied <= 0)
            return ReadError(copied);
        done += static_cast<uint64_t>(copied);
        signals.Count(static_cast<uint64_t>(copied));
        checker->Copied(done);
    }
    uint32_t sum = 0;
    std::string problem;
    if (!checker->Finish(&sum, &problem))
        return {CopyStatus::Damaged, problem};
    if (sum != crc)
        return {CopyStatus::Damaged, kCrcError};
    return {};
}

}  // namespace crvx
