#include "MemberReader.h"

#include "BackgroundWriter.h"
#include "SingleMemberArchive.h"
#include "WholeInflate.h"
#include "ZipFields.h"
#include "large/StoredCopy.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <cstring>

namespace crvx {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalSize = 30;
// Deflate cannot expand data by more than this factor (258 bytes from 2 bits, plus slack).
constexpr uint64_t kDeflateMaxRatio = 1032;
// A member above this size that expands more than kBombRatio-fold is refused: no real file
// of that size compresses so well, and writing it would fill the disk.
constexpr uint64_t kBombMinSize = 1ull << 30;
constexpr uint64_t kBombRatio = 200;
// Plain stored members from this size on are copied file to file (StoredCopy.h).
constexpr uint64_t kStoredCopyMinSize = 1ull << 20;
// From this size on, checksumming and writing run beside decoding (the decoders take their
// output buffer afresh after every piece they hand on).
constexpr uint64_t kBackgroundWriteSize = 16ull << 20;


ReadOutcome Fail(ReadStatus status, std::string why) { return {status, std::move(why), -1}; }

// The member's bytes straight from the archive file; the first ones may already be in
// memory from reading the local header.
class FileRangeInput : public RawInput {
public:
    FileRangeInput(int fd, uint64_t offset, uint64_t size, const uint8_t* pre, size_t preLen)
        : m_fd(fd), m_offset(offset), m_remaining(size), m_pre(pre),
          m_preLen(static_cast<size_t>(std::min<uint64_t>(preLen, size)))
    {
    }
    long Read(uint8_t* p, size_t n) override
    {
        n = static_cast<size_t>(std::min<uint64_t>(n, m_remaining));
        if (n == 0)
            return 0;
        if (m_preLen > 0) {
            n = std::min(n, m_preLen);
            std::memcpy(p, m_pre, n);
            m_pre += n;
            m_preLen -= n;
        } else {
            ssize_t got;
            do
                got = pread(m_fd, p, n, static_cast<off_t>(m_offset));
            while (got < 0 && errno == EINTR);
            if (got <= 0) {
                m_error = got < 0 ? std::string("read error: ") + std::strerror(errno)
                                  : std::string("the archive ends inside this member");
                return -1;
            }
            n = static_cast<size_t>(got);
        }
        m_offset += n;
        m_remaining -= n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return m_error; }

private:
    int m_fd;
    uint64_t m_offset;
    uint64_t m_remaining;
    const uint8_t* m_pre;
    size_t m_preLen;
    std::string m_error;
};

// Decrypted, still compressed bytes from libzip.
class ZipFileInput : public RawInput {
public:
    explicit ZipFileInput(zip_file_t* file) : m_file(file) {}
    ~ZipFileInput() override { zip_fclose(m_file); }
    long Read(uint8_t* p, size_t n) override
    {
        zip_int64_t got = zip_fread(m_file, p, n);
        if (got < 0) {
            m_errorCode = zip_error_code_zip(zip_file_get_error(m_file));
            m_error = zip_error_strerror(zip_file_get_error(m_file));
        }
        return static_cast<long>(got);
    }
    std::string Error() const override { return m_error; }
    int ErrorCode() const { return m_errorCode; }

private:
    zip_file_t* m_file;
    std::string m_error;
    int m_errorCode = 0;
};

}  // namespace

MemberReader::MemberReader(const CentralDirectory& cd, MemoryBudget& budget) : m_cd(cd), m_budget(budget)
{
}

MemberReader::~MemberReader() = default;

ReadOutcome MemberReader::Locate(const Member& m, uint64_t& dataOffset, size_t& prefetched)
{
    uint64_t fileSize = m_cd.FileSize();
    if (m.localOffset >= fileSize)
        return Fail(ReadStatus::Damaged, "its data lies outside the archive");
    size_t want = static_cast<size_t>(std::min<uint64_t>(
        {m_prefetch.size(), fileSize - m.localOffset,
         kLocalSize + m.rawNameLength + 512 + m.compressedSize}));
    ssize_t got;
    do
        got = pread(m_cd.Fd(), m_prefetch.data(), want, static_cast<off_t>(m.localOffset));
    while (got < 0 && errno == EINTR);
    if (got < static_cast<ssize_t>(kLocalSize) || Get32(m_prefetch.data()) != kLocalSignature)
        return Fail(ReadStatus::Damaged, "its local header is missing or damaged");
    uint64_t headerSize = kLocalSize + Get16(m_prefetch.data() + 26) + Get16(m_prefetch.data() + 28);
    dataOffset = m.localOffset + headerSize;
    bool shared = false;
    uint64_t limit = m_cd.DataLimit(m, shared);
    if (shared)
        return Fail(ReadStatus::Damaged, "it shares its data with another member (overlapping members)");
    if (dataOffset > limit || m.compressedSize > limit - dataOffset)
        return Fail(ReadStatus::Damaged,
                    "its data runs into another member or the central directory (overlapping members)");
    prefetched = static_cast<size_t>(got) > headerSize ? static_cast<size_t>(got - headerSize) : 0;
    return {};
}

ReadOutcome MemberReader::DecodeFrom(const Member& m, RawInput& in, MemberSink& sink)
{
    uint32_t crc = 0;
    uint64_t total = 0;
    DecodeResult r;
    const MemoryBudget::Reservation held = m_budget.Reserve(DecoderMemory(m.method, m.uncompressedSize));
    if (m.uncompressedSize >= kBackgroundWriteSize) {
        BackgroundWriter writer(sink, m_buffers.out.size());
        std::vector<uint8_t> copy;
        OutputSink out = [&](const uint8_t* p, size_t n) {
            total += n;
            // Decoders write into the output buffer, which changes hands as it is.
            if (p == m_buffers.out.data())
                return writer.Take(m_buffers.out, n);
            copy.assign(p, p + n);
            return writer.Take(copy, n);
        };
        r = Decode(m.method, in, m.uncompressedSize, m_buffers, out, m_budget.Total());
        if (!writer.Finish() && r.status == DecodeStatus::Ok)
            r.status = DecodeStatus::SinkStopped;
        crc = writer.Crc();
    } else {
        OutputSink out = [&](const uint8_t* p, size_t n) {
            crc = Crc32(crc, p, n);
            total += n;
            return sink.Write(p, n);
        };
        r = Decode(m.method, in, m.uncompressedSize, m_buffers, out, m_budget.Total());
    }
    m_lastCrc = crc;
    m_lastComplete = total == m.uncompressedSize;
    switch (r.status) {
    case DecodeStatus::Ok:
        break;
    case DecodeStatus::SinkStopped:
        return Fail(ReadStatus::SinkStopped, {});
    case DecodeStatus::Unsupported:
        return Fail(ReadStatus::Unsupported, r.message);
    case DecodeStatus::Damaged:
    case DecodeStatus::ReadFailed:
        return Fail(ReadStatus::Damaged, r.message);
    }
    // AE-2 members carry no CRC: the authentication code checked by libzip stands for it.
    if (m.aesVersion != 2 && crc != m.crc)
        return Fail(ReadStatus::Damaged, "CRC error: the data is damaged");
    return {};
}

ReadOutcome MemberReader::ReadPlain(const Member& m, uint64_t dataOffset, size_t prefetched,
                                    MemberSink& sink)
{
    FileRangeInput in(m_cd.Fd(), dataOffset, m.compressedSize,
                      m_prefetch.data() + (dataOffset - m.localOffset), prefetched);
    return DecodeFrom(m, in, sink);
}

ReadOutcome MemberReader::ReadEncrypted(const Member& m, uint64_t dataEnd,
                                        const std::vector<std::string>& passwords, MemberSink& sink)
{
    std::string why;
    std::unique_ptr<zip_t, void (*)(zip_t*)> za(OpenSingleMember(m_cd, m, dataEnd, std::nullopt, why),
                                               zip_discard);
    if (!za)
        return Fail(ReadStatus::Damaged, why);
    bool anyOpened = false;
    for (size_t i = 0; i < passwords.size(); ++i) {
        // Compressed form: libzip decrypts (and checks the AES authentication code), the
        // engine decodes; this also covers AE-2, where libzip's own CRC check would fail.
        zip_file_t* file = zip_fopen_index_encrypted(za.get(), 0, ZIP_FL_COMPRESSED, passwords[i].c_str());
        if (!file) {
            int code = zip_error_code_zip(zip_get_error(za.get()));
            std::string text = zip_error_strerror(zip_get_error(za.get()));
            zip_error_clear(za.get());
            if (code == ZIP_ER_WRONGPASSWD)
                continue;
            if (code == ZIP_ER_ENCRNOTSUPP)
                return Fail(ReadStatus::Unsupported, "its encryption method is not supported");
            return Fail(ReadStatus::Damaged, "cannot decrypt it: " + text);
        }
        anyOpened = true;
        ZipFileInput in(file);
        ReadOutcome r = DecodeFrom(m, in, sink);
        if (r.status == ReadStatus::Ok) {
            r.passwordIndex = static_cast<int>(i);
            return r;
        }
        if (r.status != ReadStatus::Damaged)
            return r;
        if (m.aesVersion == 2 && m.method == MethodStored && in.ErrorCode() == ZIP_ER_CRC && m_lastComplete) {
            r = ConfirmAe2Stored(m, dataEnd, passwords[i]);
            if (r.status == ReadStatus::Ok)
                r.passwordIndex = static_cast<int>(i);
            return r;
        }
        if (m.aesVersion != 0)
            return Fail(ReadStatus::Damaged,
                        in.ErrorCode() == ZIP_ER_CRC
                            ? "its authentication code does not match: the data is damaged or altered"
                            : r.message);
        // Traditional encryption checks only one byte of the password: a wrong one that
        // slips through shows up as bad data. Try the next.
        if (!sink.Reset())
            return Fail(ReadStatus::SinkStopped, {});
    }
    return Fail(ReadStatus::NeedPassword,
                anyOpened ? "wrong password, or the data is damaged" : "wrong password");
}

// libzip 1.7.3 checks a stored member against its CRC even in compressed form, and AE-2
// sets that CRC to 0; it reports this false alarm with the same code as a failed
// authentication. All data arrived: read it again with its true CRC in the record, so that
// only the authentication code decides.
ReadOutcome MemberReader::ConfirmAe2Stored(const Member& m, uint64_t dataEnd, const std::string& password)
{
    ReadOutcome bad = Fail(ReadStatus::Damaged, "its authentication code does not match: the data is damaged or altered");
    std::string why;
    std::unique_ptr<zip_t, void (*)(zip_t*)> za(OpenSingleMember(m_cd, m, dataEnd, m_lastCrc, why), zip_discard);
    if (!za)
        return bad;
    zip_file_t* file = zip_fopen_index_encrypted(za.get(), 0, ZIP_FL_COMPRESSED, password.c_str());
    if (!file)
        return bad;
    ZipFileInput in(file);
    long got;
    while ((got = in.Read(m_buffers.out.data(), m_buffers.out.size())) > 0) {
    }
    return got == 0 ? ReadOutcome{} : bad;
}

ReadOutcome MemberReader::Check(const Member& m)
{
    if (m.flags & 0x40)
        return Fail(ReadStatus::Unsupported, "it uses PKWARE strong encryption, which is not supported");
    if (!IsSupportedMethod(m.method))
        return Fail(ReadStatus::Unsupported, UnsupportedMethodMessage(m.method));
    if (!m.IsEncrypted() && m.method == MethodStored && m.compressedSize != m.uncompressedSize)
        return Fail(ReadStatus::Damaged, "its stored and declared sizes disagree");
    if (m.method == MethodDeflated && m.uncompressedSize / kDeflateMaxRatio > m.compressedSize + 64)
        return Fail(ReadStatus::Damaged, "it declares more data than its compressed size can hold");
    if (m.uncompressedSize > kBombMinSize && m.uncompressedSize / kBombRatio > m.compressedSize)
        return Fail(ReadStatus::Damaged,
                    "refused as a zip bomb: " + std::to_string(m.compressedSize) + " bytes would expand to " +
                        std::to_string(m.uncompressedSize));
    return {};
}

bool MemberReader::FitsIntoFile(const Member& m)
{
    return !m.IsEncrypted() && m.method == MethodStored && m.uncompressedSize >= kStoredCopyMinSize;
}

ReadOutcome MemberReader::ReadIntoFile(size_t index, int fd, const std::atomic<bool>& stop, int& writeError)
{
    const Member& m = m_cd.Members()[index];
    if (ReadOutcome checked = Check(m); checked.status != ReadStatus::Ok)
        return checked;
    uint64_t dataOffset = 0;
    size_t prefetched = 0;
    if (ReadOutcome located = Locate(m, dataOffset, prefetched); located.status != ReadStatus::Ok)
        return located;
    CopyResult r = CopyStored(m_cd.Fd(), dataOffset, m.compressedSize, fd, m.crc, stop);
    switch (r.status) {
    case CopyStatus::Ok:
        return {};
    case CopyStatus::Damaged:
        return Fail(ReadStatus::Damaged, r.message);
    case CopyStatus::WriteFailed:
        writeError = r.error;
        break;
    case CopyStatus::Stopped:
        break;
    }
    return Fail(ReadStatus::SinkStopped, {});
}

ReadOutcome MemberReader::Read(size_t index, const std::vector<std::string>& passwords,
                               MemberSink& sink)
{
    const Member& m = m_cd.Members()[index];
    ReadOutcome checked = Check(m);
    if (checked.status != ReadStatus::Ok)
        return checked;
    uint64_t dataOffset = 0;
    size_t prefetched = 0;
    ReadOutcome located = Locate(m, dataOffset, prefetched);
    if (located.status != ReadStatus::Ok)
        return located;
    if (m.IsEncrypted()) {
        if (passwords.empty())
            return Fail(ReadStatus::NeedPassword, {});
        return ReadEncrypted(m, dataOffset + m.compressedSize, passwords, sink);
    }
    return ReadPlain(m, dataOffset, prefetched, sink);
}

}  // namespace crvx
