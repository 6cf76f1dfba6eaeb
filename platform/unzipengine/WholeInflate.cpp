#include "WholeInflate.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#ifdef CRVX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace crvx {

namespace {

// A read or write mapping of part of a file, unmapped on every path.
class Mapping {
public:
    Mapping(int fd, uint64_t offset, uint64_t length, bool writable)
    {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        m_skip = offset % page;
        m_length = length + m_skip;
        void* p = mmap(nullptr, m_length, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                       writable ? MAP_SHARED : MAP_PRIVATE, fd, static_cast<off_t>(offset - m_skip));
        m_base = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
        if (m_base)
            madvise(m_base, m_length, MADV_SEQUENTIAL);
    }
    ~Mapping()
    {
        if (m_base)
            munmap(m_base, m_length);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    unsigned char* Data() const { return m_base ? m_base + m_skip : nullptr; }

private:
    unsigned char* m_base = nullptr;
    uint64_t m_skip = 0;
    uint64_t m_length = 0;
};

}  // namespace

#ifdef CRVX_HAVE_LIBDEFLATE

bool HaveWholeInflate() { return true; }

WholeInflateResult WholeInflate(int archiveFd, uint64_t dataOffset, uint64_t compressedSize,
                                int outFd, uint64_t uncompressedSize, uint32_t crc)
{
    // Reserve the blocks first: writing into a mapping of a file that cannot grow would
    // end the process instead of failing a write.
    if (int rc = posix_fallocate(outFd, 0, static_cast<off_t>(uncompressedSize)); rc != 0)
        return {WholeInflateStatus::WriteFailed, {}, rc};
    Mapping in(archiveFd, dataOffset, compressedSize, false);
    Mapping out(outFd, 0, uncompressedSize, true);
    if (!in.Data() || !out.Data())
        return {WholeInflateStatus::WriteFailed, {}, errno ? errno : ENOMEM};
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!d)
        return {WholeInflateStatus::WriteFailed, {}, ENOMEM};
    size_t used = 0, produced = 0;
    libdeflate_result r = libdeflate_deflate_decompress_ex(d.get(), in.Data(), compressedSize, out.Data(),
                                                           uncompressedSize, &used, &produced);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE)
        return {WholeInflateStatus::Damaged, "the data is longer than its header declares"};
    if (r != LIBDEFLATE_SUCCESS)
        return {WholeInflateStatus::Damaged, "bad deflate data"};
    if (produced != uncompressedSize)
        return {WholeInflateStatus::Damaged, "the data is shorter than its header declares"};
    if (libdeflate_crc32(0, out.Data(), uncompressedSize) != crc)
        return {WholeInflateStatus::Damaged, "CRC error: the data is damaged"};
    return {};
}

#else

bool HaveWholeInflate() { return false; }

WholeInflateResult WholeInflate(int, uint64_t, uint64_t, int, uint64_t, uint32_t)
{
    return {WholeInflateStatus::WriteFailed, {}, ENOSYS};
}

#endif

}  // namespace crvx
