// The archive's central directory, read straight from the file.
//
// libzip's public interface hides what the engine needs per member (the raw DOS time, the
// local header offset for overlap checks, the AES extra field) and its open step is slow on
// very large directories, so the engine walks the directory itself: one read, one compact
// record per member, all names in one pool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvx {

// Compression method numbers as stored in the archive.
enum MethodNumber : uint16_t {
    MethodStored = 0,
    MethodDeflated = 8,
    MethodDeflate64 = 9,
    MethodBZip2 = 12,
    MethodLzma = 14,
    MethodZstd = 93,
    MethodXz = 95,
    MethodAes = 99
};

struct Member {
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t localOffset = 0;  // already corrected for data in front of the archive
    int64_t unixMtime = 0;     // from the extended timestamp; valid when hasUnixMtime
    uint32_t crc = 0;
    uint32_t nameOffset = 0;   // decoded UTF-8 name in CentralDirectory::names, NUL-ended
    uint32_t nameLength = 0;
    uint32_t rawNameOffset = 0;  // the stored name bytes in the directory buffer
    uint32_t externalAttributes = 0;
    uint16_t rawNameLength = 0;
    uint16_t method = 0;       // the real method, also for AES members
    uint16_t flags = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint16_t versionMadeBy = 0;
    uint16_t internalAttributes = 0;
    uint8_t aesVersion = 0;    // 1 or 2 for WinZip AES members, else 0
    uint8_t aesStrength = 0;   // 1, 2, 3 for 128, 192, 256 bits
    bool hasUnixMtime = false;

    bool IsEncrypted() const { return flags & 1; }
    bool IsUtf8() const { return flags & 0x800; }
    bool HasUnixMode() const { return (versionMadeBy >> 8) == 3 && (externalAttributes >> 16); }
    uint32_t UnixMode() const { return externalAttributes >> 16; }
    bool IsSymlink() const { return HasUnixMode() && (UnixMode() & 0170000) == 0120000; }
};

class CentralDirectory {
public:
    // Opens and reads the archive. On failure Problem() says why and Members() is empty.
    // A directory that is only partly readable keeps the members read so far and sets
    // Damaged().
    bool Open(const std::string& sPath);
    ~CentralDirectory();

    const std::vector<Member>& Members() const { return m_members; }
    std::string_view Name(const Member& m) const
    {
        return std::string_view(m_names.data() + m.nameOffset, m.nameLength);
    }
    const char* NameZ(const Member& m) const { return m_names.data() + m.nameOffset; }
    std::string_view RawName(const Member& m) const
    {
        return std::string_view(m_directory.data() + m.rawNameOffset, m.rawNameLength);
    }
    // The member's whole central directory record, as stored.
    std::string_view RawRecord(const Member& m) const;
    bool IsFolder(const Member& m) const;

    // Where member data must end: the next member's local header or the directory. Needs
    // BuildLayout first. bShared is set when another member starts at the same offset.
    void BuildLayout();
    uint64_t DataLimit(const Member& m, bool& bShared) const;

    int Fd() const { return m_fd; }
    uint64_t FileSize() const { return m_fileSize; }
    uint64_t DirectoryOffset() const { return m_directoryOffset; }  // where member data ends
    bool Damaged() const { return m_damaged; }  // also set when Open failed on damage
    const std::string& Problem() const { return m_problem; }

private:
    bool Fail(std::string sWhy, bool bDamaged = false);
    bool ReadAt(uint64_t offset, void* pBuffer, size_t size) const;
    bool ParseEntries(uint64_t count);
    void DecodeName(Member& m, std::string_view raw, std::string_view extra);
    void ParseExtra(Member& m, std::string_view extra, bool sizeMissing, bool packedMissing,
                    bool offsetMissing);

    int m_fd = -1;
    uint64_t m_fileSize = 0;
    uint64_t m_directoryOffset = 0;
    int64_t m_shift = 0;
    bool m_damaged = false;
    std::string m_problem;
    std::string m_directory;  // the raw central directory
    std::string m_names;      // decoded names, each followed by a NUL
    std::vector<Member> m_members;
    std::vector<uint64_t> m_offsets;  // sorted local header offsets
};

}  // namespace crvx
