#include "read/StoredCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "system/FileDescriptor.h"
#include "read/MemberMessages.h"
#include "system/WholeInflate.h"

namespace crvx {

namespace {

constexpr size_t kChunk = 4u << 20;

CopyResult ReadError(ssize_t got) { return {CopyStatus::Damaged, DataReadError(got)}; }

// copy_file_range's refusals that mean "not between these two files": copy by hand instead.
bool Unsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

}  // namespace

CopyResult CopyStored(int archiveFd, uint64_t offset, uint64_t size, int outFd, uint32_t crc,
                      const CallSignals& signals)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, kChunk)));
    // The CRC is read back from the new file, which needs it open for reading.
    bool inKernel = (fcntl(outFd, F_GETFL) & O_ACCMODE) == O_RDWR;
    uint32_t sum = 0;
    for (uint64_t done = 0; done < size;) {
        if (signals.Stopped())
            return {CopyStatus::Stopped, {}};
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - done, kChunk));
        size_t got = 0;
        if (inKernel) {
            loff_t from = static_cast<loff_t>(offset + done), to = static_cast<loff_t>(done);
            ssize_t copied;
            do
                copied = copy_file_range(archiveFd, &from, outFd, &to, n, 0);
            while (copied < 0 && errno == EINTR);
            if (copied < 0 && Unsupported(errno) && done == 0) {
                inKernel = false;
                continue;
            }
            if (copied < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
                return {CopyStatus::WriteFailed, {}, errno};
            if (copied <= 0)
                return ReadError(copied);
            got = static_cast<size_t>(copied);
            ssize_t back = PRead(outFd, buffer.data(), got, done);
            if (back != static_cast<ssize_t>(got))
                return {CopyStatus::WriteFailed, {}, back < 0 ? errno : EIO};
        } else {
            ssize_t r = PRead(archiveFd, buffer.data(), n, offset + done);
            if (r <= 0)
                return ReadError(r);
            got = static_cast<size_t>(r);
            int error = 0;
            if (PWriteAll(outFd, buffer.data(), got, done, error) != got)
                return {CopyStatus::WriteFailed, {}, error};
        }
        sum = Crc32(sum, buffer.data(), got);
        done += got;
        signals.Count(got);
    }
    if (sum != crc)
        return {CopyStatus::Damaged, kCrcError};
    return {};
}

}  // namespace crvx
