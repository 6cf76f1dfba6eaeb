#include "CentralDirectory.h"

#include "ZipFields.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace crvx {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2
                 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
        if (n == 0 || i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

struct IconvCloser {
    void operator()(void* p) const { iconv_close(static_cast<iconv_t>(p)); }
};

// CP437 → UTF-8 through the C library's converter, opened once per process.
std::string FromCp437(std::string_view raw)
{
    static std::unique_ptr<void, IconvCloser> converter = [] {
        iconv_t cd = iconv_open("UTF-8", "CP437");
        return std::unique_ptr<void, IconvCloser>(cd == reinterpret_cast<iconv_t>(-1) ? nullptr
                                                                                       : cd);
    }();
    if (!converter)
        return std::string(raw);
    // Every CP437 byte becomes at most three UTF-8 bytes.
    std::string out(raw.size() * 3, '\0');
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = raw.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    auto cd = static_cast<iconv_t>(converter.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1))
        return std::string(raw);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

CentralDirectory::~CentralDirectory()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CentralDirectory::Fail(std::string sWhy, bool bDamaged)
{
    m_damaged = bDamaged;
    m_problem = std::move(sWhy);
    m_members.clear();
    return false;
}

bool CentralDirectory::ReadAt(uint64_t offset, void* pBuffer, size_t size) const
{
    if (offset > m_fileSize || size > m_fileSize - offset)
        return false;
    auto* p = static_cast<char*>(pBuffer);
    while (size > 0) {
        ssize_t got = pread(m_fd, p, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

std::string_view CentralDirectory::RawRecord(const Member& m) const
{
    size_t at = m.rawNameOffset - kCentralSize;
    const char* p = m_directory.data() + at;
    return std::string_view(p, kCentralSize + Get16(p + 28) + Get16(p + 30) + Get16(p + 32));
}

bool CentralDirectory::IsFolder(const Member& m) const
{
    std::string_view name = Name(m);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return true;
    if (m.HasUnixMode())
        return (m.UnixMode() & 0170000) == 0040000;
    return (m.externalAttributes & 0x10) && m.uncompressedSize == 0;
}

void CentralDirectory::BuildLayout()
{
    m_offsets.clear();
    m_offsets.reserve(m_members.size());
    for (const Member& m : m_members)
        m_offsets.push_back(m.localOffset);
    std::sort(m_offsets.begin(), m_offsets.end());
}

uint64_t CentralDirectory::DataLimit(const Member& m, bool& bShared) const
{
    auto range = std::equal_range(m_offsets.begin(), m_offsets.end(), m.localOffset);
    bShared = range.second - range.first > 1;
    return range.second == m_offsets.end() ? m_directoryOffset : std::min(*range.second, m_directoryOffset);
}

bool CentralDirectory::Open(const std::string& sPath)
{
    m_fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return Fail(std::string("cannot open the archive: ") + std::strerror(errno));
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail("the archive is not a regular file");
    m_fileSize = static_cast<uint64_t>(st.st_size);
    if (m_fileSize < kEndSize)
        return Fail("not a ZIP archive (too short)");

    // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 65535 bytes).
    size_t tailSize = static_cast<size_t>(std::min<uint64_t>(m_fileSize, 65535 + kEndSize + 20));
    uint64_t tailStart = m_fileSize - tailSize;
    std::string tail(tailSize, '\0');
    if (!ReadAt(tailStart, tail.data(), tailSize))
        return Fail("cannot read the archive");
    // The last signature wins, even when its comment runs past the end of the file: a
    // signature hidden inside a comment must not take its place.
    size_t endPos = std::string::npos;
    for (size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        if (Get32(tail.data() + i) == kEndSignature) {
            endPos = i;
            break;
        }
    }
    if (endPos == std::string::npos)
        return Fail("not a ZIP archive (no end of central directory)");
    const char* end = tail.data() + endPos;
    uint32_t disk = Get16(end + 4), directoryDisk = Get16(end + 6);
    uint64_t count = Get16(end + 10);
    uint64_t dirSize = Get32(end + 12);
    uint64_t dirOffset = Get32(end + 16);
    uint64_t dirEnd = tailStart + endPos;

    // ZIP64: a locator right before the end record points at the 64-bit end record.
    if (endPos >= 20 && Get32(end - 20) == kEnd64LocatorSignature) {
        uint64_t end64Offset = Get64(end - 20 + 8);
        char end64[56];
        bool found = ReadAt(end64Offset, end64, sizeof end64) && Get32(end64) == kEnd64Signature;
        if (!found) {
            // Data in front of the archive shifts the stated offset too.
            uint64_t guess = tailStart + endPos - 20 - sizeof end64;
            found = guess < tailStart + endPos && ReadAt(guess, end64, sizeof end64) &&
                    Get32(end64) == kEnd64Signature;
            end64Offset = guess;
        }
        if (found) {
            disk = Get32(end64 + 16);
            directoryDisk = Get32(end64 + 20);
            count = Get64(end64 + 32);
            dirSize = Get64(end64 + 40);
            dirOffset = Get64(end64 + 48);
            dirEnd = end64Offset;
        }
    }
    if (disk != 0 || directoryDisk != 0)
        return Fail("archives split over several disks are not supported");
    if (count == 0) {
        m_directoryOffset = dirEnd;
        return true;
    }

    // Find the directory: at its stated offset, or (data in front of the archive) right
    // before the end record.
    char sig[4];
    uint64_t start;
    if (dirOffset < dirEnd && ReadAt(dirOffset, sig, 4) && Get32(sig) == kCentralSignature) {
        start = dirOffset;
    } else if (dirSize <= dirEnd && ReadAt(dirEnd - dirSize, sig, 4) &&
               Get32(sig) == kCentralSignature) {
        start = dirEnd - dirSize;
        m_shift = static_cast<int64_t>(start - dirOffset);
    } else {
        return Fail("damaged archive: the central directory is not where the archive says", true);
    }
    m_directoryOffset = start;
    uint64_t size = dirEnd - start;
    if (size > m_fileSize)
        return Fail("damaged archive: central directory out of range", true);
    m_directory.resize(static_cast<size_t>(size));
    if (!ReadAt(start, m_directory.data(), m_directory.size()))
        return Fail("cannot read the central directory");
    if (!ParseEntries(count) && m_members.empty())
        return false;
    return true;
}

bool CentralDirectory::ParseEntries(uint64_t count)
{
    const size_t size = m_directory.size();
    // A count that cannot fit is a lie; never reserve by it.
    m_members.reserve(static_cast<size_t>(std::min<uint64_t>(count, size / kCentralSize)));
    m_names.reserve(size);
    size_t pos = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const char* p = m_directory.data() + pos;
        if (size - pos < kCentralSize || Get32(p) != kCentralSignature) {
            m_damaged = true;
            m_problem = "damaged archive: the central directory ends after " +
                        std::to_string(i) + " of " + std::to_string(count) + " members";
            return false;
        }
        size_t nameLen = Get16(p + 28), extraLen = Get16(p + 30), commentLen = Get16(p + 32);
        if (size - pos - kCentralSize < nameLen + extraLen + commentLen) {
            m_damaged = true;
            m_problem = "damaged archive: a central directory record is cut short";
            return false;
        }
        Member m;
        m.versionMadeBy = Get16(p + 4);
        m.flags = Get16(p + 8);
        m.method = Get16(p + 10);
        m.dosTime = Get16(p + 12);
        m.dosDate = Get16(p + 14);
        m.crc = Get32(p + 16);
        uint32_t packed = Get32(p + 20), unpacked = Get32(p + 24), offset = Get32(p + 42);
        m.compressedSize = packed;
        m.uncompressedSize = unpacked;
        m.localOffset = offset;
        m.internalAttributes = Get16(p + 36);
        m.externalAttributes = Get32(p + 38);
        m.rawNameOffset = static_cast<uint32_t>(pos + kCentralSize);
        m.rawNameLength = static_cast<uint16_t>(nameLen);
        std::string_view raw(p + kCentralSize, nameLen);
        std::string_view extra(p + kCentralSize + nameLen, extraLen);
        ParseExtra(m, extra, unpacked == kMax32, packed == kMax32, offset == kMax32);
        // Both values come from the archive: shift modulo 2^64, so a hostile offset only
        // lands somewhere Locate refuses.
        m.localOffset += static_cast<uint64_t>(m_shift);
        DecodeName(m, raw, extra);
        m_members.push_back(m);
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
    return true;
}

void CentralDirectory::ParseExtra(Member& m, std::string_view extra, bool sizeMissing,
                                  bool packedMissing, bool offsetMissing)
{
    ForEachExtraField(extra, [&](uint16_t id, size_t, std::string_view field) {
        const char* d = field.data();
        const size_t len = field.size();
        if (id == 0x0001) {
            size_t at = 0;
            if (sizeMissing && len >= at + 8) {
                m.uncompressedSize = Get64(d + at);
                at += 8;
            }
            if (packedMissing && len >= at + 8) {
                m.compressedSize = Get64(d + at);
                at += 8;
            }
            if (offsetMissing && len >= at + 8)
                m.localOffset = Get64(d + at);
        } else if (id == 0x5455 && len >= 5 && (d[0] & 1)) {
            m.unixMtime = static_cast<int32_t>(Get32(d + 1));
            m.hasUnixMtime = true;
        } else if (id == 0x9901 && len >= 7) {
            m.aesVersion = static_cast<uint8_t>(Get16(d));
            m.aesStrength = static_cast<uint8_t>(d[4]);
            if (m.method == MethodAes)
                m.method = Get16(d + 5);
        }
        return true;
    });
}

void CentralDirectory::DecodeName(Member& m, std::string_view raw, std::string_view extra)
{
    m.nameOffset = static_cast<uint32_t>(m_names.size());
    if (m.IsUtf8() || IsAscii(raw)) {
        m_names.append(raw);
    } else {
        // The Unicode path extra field (0x7075), when it still belongs to this name.
        std::string_view unicode;
        ForEachExtraField(extra, [&](uint16_t id, size_t, std::string_view field) {
            if (id == 0x7075 && field.size() >= 5 && field[0] == 1 &&
                Get32(field.data() + 1) == crc32(0, reinterpret_cast<const Bytef*>(raw.data()),
                                                  static_cast<uInt>(raw.size())) &&
                IsValidUtf8(field.substr(5)))
                unicode = field.substr(5);
            return true;
        });
        if (!unicode.empty())
            m_names.append(unicode);
        else
            m_names.append(FromCp437(raw));
    }
    m.nameLength = static_cast<uint32_t>(m_names.size() - m.nameOffset);
    m_names.push_back('\0');
}

}  // namespace crvx
