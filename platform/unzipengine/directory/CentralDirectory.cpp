#include "directory/CentralDirectory.h"

#include "directory/MemberName.h"
#include "system/WholeInflate.h"
#include "directory/ZipFields.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace crvx {

namespace {

// The directory is read through a window of this size; a record (46 bytes and three
// 16-bit lengths) always fits in it.
constexpr size_t kWindow = size_t{1} << 20;
static_assert(kWindow >= kCentralSize + 3 * 65535);

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Reads the directory in order through a window of kWindow bytes.
class DirectoryWindow {
public:
    DirectoryWindow(int fd, uint64_t start, uint64_t end) : m_fd(fd), m_at(start), m_end(end) {}

    uint64_t At() const { return m_at; }
    uint64_t Left() const { return m_end - m_at; }

    // The next size bytes, or null when the directory (or the file) ends before them.
    const char* Peek(size_t size)
    {
        if (Left() < size)
            return nullptr;
        if (m_at < m_bufferStart || m_at + size > m_bufferStart + m_buffer.size()) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindow, Left()));
            m_buffer.resize(want);
            const size_t got = PReadFull(m_fd, m_buffer.data(), want, m_at);
            m_buffer.resize(got);
            m_bufferStart = m_at;
            if (got < size)
                return nullptr;
        }
        return m_buffer.data() + (m_at - m_bufferStart);
    }
    void Skip(uint64_t size) { m_at += size; }

private:
    int m_fd;
    uint64_t m_at, m_end;
    uint64_t m_bufferStart = 0;
    std::string m_buffer;
};

}  // namespace

CentralDirectory::~CentralDirectory() = default;

bool CentralDirectory::Fail(std::string sWhy, bool bDamaged)
{
    m_damaged = bDamaged;
    m_problem = std::move(sWhy);
    m_members.clear();
    return false;
}

bool CentralDirectory::Damage(std::string sWhy)
{
    m_damaged = true;
    m_problem = std::move(sWhy);
    return false;
}

bool CentralDirectory::ReadAt(uint64_t offset, void* pBuffer, size_t size) const
{
    if (offset > m_fileSize || size > m_fileSize - offset)
        return false;
    return PReadFull(m_fd.Get(), pBuffer, size, offset) == size;
}

std::string CentralDirectory::RawRecord(const Member& m) const
{
    if (m.recordOffset == kZip64Marker)
        return {};
    const uint64_t at = m_directoryOffset + m.recordOffset;
    std::string record(kCentralSize, '\0');
    if (!ReadAt(at, record.data(), kCentralSize))
        return {};
    const size_t rest = size_t{Get16(record.data() + 28)} + Get16(record.data() + 30) + Get16(record.data() + 32);
    record.resize(kCentralSize + rest);
    if (!ReadAt(at + kCentralSize, record.data() + kCentralSize, rest))
        return {};
    return record;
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
    const auto cannotOpen = [this] { return Fail(std::string("cannot open the archive: ") + std::strerror(errno)); };
    // Opening a FIFO for reading waits for a writer, and a device may act on open: open
    // without blocking, look at what it is, and only then read.
    m_fd.Reset(open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (m_fd.Get() < 0)
        return cannotOpen();
    struct stat st {};
    if (fstat(m_fd.Get(), &st) != 0)
        return cannotOpen();
    if (!S_ISREG(st.st_mode))
        return Fail(std::string("the archive is ") + KindOf(st.st_mode) + ", not a regular file");
    const int flags = fcntl(m_fd.Get(), F_GETFL);
    if (flags < 0 || fcntl(m_fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return cannotOpen();
    m_fileSize = static_cast<uint64_t>(st.st_size);
    if (m_fileSize < kEndSize)
        return Fail("not a ZIP archive (too short)");

    // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 65535 bytes).
    size_t tailSize = static_cast<size_t>(std::min<uint64_t>(m_fileSize, kMaxEndComment + kEndSize + kEnd64LocatorSize));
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
    // The comment as far as the file holds it.
    m_rawComment.assign(end + kEndSize, std::min<size_t>(Get16(end + 20), tailSize - endPos - kEndSize));
    uint32_t disk = Get16(end + 4), directoryDisk = Get16(end + 6);
    uint64_t count = Get16(end + 10);
    uint64_t dirSize = Get32(end + 12);
    uint64_t dirOffset = Get32(end + 16);
    uint64_t dirEnd = tailStart + endPos;
    bool zip64 = false;

    // ZIP64: a locator right before the end record points at the 64-bit end record.
    if (endPos >= kEnd64LocatorSize && Get32(end - kEnd64LocatorSize) == kEnd64LocatorSignature) {
        uint64_t end64Offset = Get64(end - kEnd64LocatorSize + 8);
        char end64[kEnd64Size];
        bool found = ReadAt(end64Offset, end64, sizeof end64) && Get32(end64) == kEnd64Signature;
        if (!found) {
            // Data in front of the archive shifts the stated offset too.
            uint64_t guess = tailStart + endPos - kEnd64LocatorSize - sizeof end64;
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
            zip64 = true;
            m_zip64End = true;
        }
    }
    if (disk != 0 || directoryDisk != 0)
        return Fail("archives split over several disks are not supported");
    if (count == 0 && dirSize == 0) {
        m_directoryOffset = dirEnd;
        return DecodeLegacy();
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
    } else if (count == 0) {
        m_directoryOffset = dirEnd;  // an empty archive with a careless size field
        return DecodeLegacy();
    } else {
        return Fail("damaged archive: the central directory is not where the archive says", true);
    }
    m_directoryOffset = start;
    if (!ParseEntries(start, dirEnd, count, zip64) && m_members.empty())
        return Fail(m_problem, m_damaged);
    if (!DecodeLegacy() && m_members.empty())
        return Fail(m_problem, m_damaged);
    return true;
}

uint64_t CentralDirectory::BytesAhead() const
{
    uint64_t first = m_directoryOffset;
    for (const Member& m : m_members)
        first = std::min(first, m.localOffset);
    return first;
}

bool CentralDirectory::DecodeLegacy()
{
    if (m_encoding.Detecting())
        m_encoding.Detect(m_legacyRaw, IsAscii(m_rawComment) ? std::string_view() : std::string_view(m_rawComment));
    for (;;) {
        size_t replaced = 0;
        if (!StoreLegacyNames(replaced))
            return false;
        if (!replaced || !m_encoding.Detecting() || m_encoding.Name() == "CP437")
            break;
        // The detected encoding does not read every byte: it was a guess.
        m_encoding.GiveUp();
    }
    std::string().swap(m_legacyRaw);
    std::vector<std::pair<size_t, uint64_t>>().swap(m_legacy);
    if (IsAscii(m_rawComment)) {
        m_comment = m_rawComment;
    } else {
        m_comment.resize(NameEncoding::MaxOutput(m_rawComment.size()));
        m_comment.resize(m_encoding.Decode(m_rawComment, m_comment.data()));
    }
    return true;
}

bool CentralDirectory::ParseEntries(uint64_t start, uint64_t end, uint64_t count, bool bZip64)
{
    // Every record up to the end record is read, whatever the count says: a 16-bit count
    // wraps above 65535 members, and a count is never a reason to drop members that exist.
    DirectoryWindow window(m_fd.Get(), start, end);
    uint64_t found = 0;
    while (window.Left() >= kCentralSize) {
        const char* p = window.Peek(kCentralSize);
        if (!p) {
            if (found < count)
                return Damage("cannot read the central directory");
            break;
        }
        if (Get32(p) != kCentralSignature)
            break;
        const size_t recordSize = kCentralSize + Get16(p + 28) + Get16(p + 30) + Get16(p + 32);
        p = window.Peek(recordSize);
        if (!p)
            return Damage("damaged archive: a central directory record is cut short");
        if (!AddMember(p, window.At() - start))
            return false;
        window.Skip(recordSize);
        ++found;
    }
    if (found < count)
        return Damage("damaged archive: the central directory ends after " + std::to_string(found) + " of " +
                      std::to_string(count) + " members");
    // Above 65535 members a writer without ZIP64 keeps only the low 16 bits of the count.
    const bool wrapped = !bZip64 && (found & 0xFFFF) == count;
    if (found > count && !wrapped)
        return Damage("damaged archive: it says " + std::to_string(count) + " members, its directory holds " +
                      std::to_string(found));
    return true;
}

bool CentralDirectory::AddMember(const char* p, uint64_t recordOffset)
{
    const size_t nameLen = Get16(p + 28), extraLen = Get16(p + 30);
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
    m.recordOffset = recordOffset < kZip64Marker ? static_cast<uint32_t>(recordOffset) : kZip64Marker;
    m.rawNameLength = static_cast<uint16_t>(nameLen);
    std::string_view raw(p + kCentralSize, nameLen);
    std::string_view extra(p + kCentralSize + nameLen, extraLen);
    ParseExtra(m, extra, unpacked == kZip64Marker, packed == kZip64Marker, offset == kZip64Marker);
    // Both values come from the archive: shift modulo 2^64, so a hostile offset only
    // lands somewhere Locate refuses.
    m.localOffset += static_cast<uint64_t>(m_shift);
    if (!DecodeName(m, raw, extra))
        return false;
    m_members.push_back(m);
    return true;
}

void CentralDirectory::ParseExtra(Member& m, std::string_view extra, bool sizeMissing,
                                  bool packedMissing, bool offsetMissing)
{
    ForEachExtraField(extra, [&](uint16_t id, size_t, std::string_view field) {
        const char* d = field.data();
        const size_t len = field.size();
        if (id == kExtraZip64) {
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
        } else if (id == kExtraTimestamp && len >= 5 && (d[0] & 1)) {
            m.unixMtime = static_cast<int32_t>(Get32(d + 1));
            m.hasUnixMtime = 1;
        } else if (id == kExtraAes && len >= 7) {
            const uint16_t version = Get16(d);
            // 0 would read as "not AES": an unknown version is kept as one.
            m.aesVersion = version != 0 && version < kAesOtherVersion ? version : kAesOtherVersion;
            m.aesStrength = static_cast<uint8_t>(d[4]);
            if (m.method == MethodAes)
                m.method = Get16(d + 5);
        }
        return true;
    });
}

bool CentralDirectory::DecodeName(Member& m, std::string_view raw, std::string_view extra)
{
    char* out = m_names.Reserve(std::max(NameEncoding::MaxOutput(raw.size()), extra.size()));
    size_t length;
    if (IsAscii(raw)) {
        std::memcpy(out, raw.data(), raw.size());
        length = raw.size();
    } else if (m.IsUtf8()) {
        // Flagged UTF-8 but not always well-formed: what crosses the interface is.
        length = CopyValidUtf8(raw, out);
    } else {
        // The Unicode path extra field, when it still belongs to this name.
        std::string_view unicode;
        ForEachExtraField(extra, [&](uint16_t id, size_t, std::string_view field) {
            if (id == kExtraUnicodePath && field.size() >= 5 && field[0] == 1 &&
                Get32(field.data() + 1) == Crc32(0, reinterpret_cast<const uint8_t*>(raw.data()), raw.size()) &&
                IsValidUtf8(field.substr(5)))
                unicode = field.substr(5);
            return true;
        });
        if (!unicode.empty()) {
            std::memcpy(out, unicode.data(), unicode.size());
            length = unicode.size();
        } else if (m_encoding.ReadsAtOnce()) {
            length = m_encoding.Decode(raw, out);
        } else {
            // Read once the whole directory is: the encoding may be detected over all such
            // names, and the converter reads them in one pass (DecodeLegacy).
            m_legacy.emplace_back(m_members.size(), m_legacyRaw.size());
            m_legacyRaw.append(raw);
            m_legacyRaw += '\n';
            return true;
        }
    }
    return StoreName(m, length);
}

bool CentralDirectory::StoreLegacyNames(size_t& replaced)
{
    // In batches of whole names: the converter's cost is per call, and a batch's output
    // stays small.
    constexpr uint64_t kBatch = 64u << 10;
    std::string buffer;
    for (size_t first = 0; first < m_legacy.size();) {
        const uint64_t from = m_legacy[first].second;
        size_t last = first + 1;
        while (last < m_legacy.size() && m_legacy[last].second - from < kBatch)
            ++last;
        const uint64_t to = last < m_legacy.size() ? m_legacy[last].second : m_legacyRaw.size();
        const std::string_view raw(m_legacyRaw.data() + from, to - from);
        buffer.resize(NameEncoding::MaxOutput(raw.size()));
        const std::string_view list(buffer.data(), m_encoding.Decode(raw, buffer.data(), &replaced));
        // One name per '\n' unless a name holds one itself: then name by name.
        const bool split = static_cast<size_t>(std::count(list.begin(), list.end(), '\n')) == last - first;
        size_t at = 0;
        for (size_t k = first; k < last; ++k) {
            Member& m = m_members[m_legacy[k].first];
            const size_t end = split ? list.find('\n', at) : std::string_view::npos;
            size_t length;
            // A piece longer than the name alone could become means the split went wrong.
            if (split && end - at <= NameEncoding::MaxOutput(m.rawNameLength)) {
                length = end - at;
                std::memcpy(m_names.Reserve(length), list.data() + at, length);
            } else {
                const std::string_view name(m_legacyRaw.data() + m_legacy[k].second, m.rawNameLength);
                length = m_encoding.Decode(name, m_names.Reserve(NameEncoding::MaxOutput(name.size())));
            }
            at = end + 1;
            if (!StoreName(m, length))
                return false;
        }
        first = last;
    }
    return true;
}

bool CentralDirectory::StoreName(Member& m, size_t length)
{
    const uint64_t offset = m_names.Commit(length);
    if (offset > UINT32_MAX)
        return Damage("damaged archive: its member names take more than 4 GiB");
    m.nameOffset = static_cast<uint32_t>(offset);
    m.nameLength = static_cast<uint32_t>(length);
    return true;
}

}  // namespace crvx
