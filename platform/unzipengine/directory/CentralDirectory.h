// The archive's central directory, read straight from the file.
//
// libzip's public interface hides what the engine needs per member (the raw DOS time, the
// local header offset for overlap checks, the AES extra field) and its open step is slow on
// very large directories, so the engine walks the directory itself, through a window of
// bounded size: one compact record per member and every name once, in an arena.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "system/FileDescriptor.h"
#include "directory/NameArena.h"
#include "directory/NameEncoding.h"

namespace crvx {

// Compression method numbers as stored in the archive; what the engine knows of each is in
// the table of methods (decode/Decoder.cpp).
enum MethodNumber : uint16_t {
    MethodStored = 0,
    MethodShrunk = 1,
    MethodReduced1 = 2,
    MethodReduced2 = 3,
    MethodReduced3 = 4,
    MethodReduced4 = 5,
    MethodImploded = 6,
    MethodDeflated = 8,
    MethodDeflate64 = 9,
    MethodDclImploded = 10,
    MethodBZip2 = 12,
    MethodLzma = 14,
    MethodCmpsc = 16,
    MethodTerse = 18,
    MethodLz77 = 19,
    MethodZstd = 93,
    MethodMp3 = 94,
    MethodXz = 95,
    MethodJpeg = 96,
    MethodWavPack = 97,
    MethodPpmd = 98,
    MethodAes = 99
};

inline constexpr uint8_t kAesOtherVersion = 127;

// One member as the directory describes it, kept compact: a listing of a million members
// holds a million of these.
struct Member {
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t localOffset = 0;  // already corrected for data in front of the archive
    int32_t unixMtime = 0;     // from the extended timestamp; valid when hasUnixMtime
    uint32_t crc = 0;
    uint32_t nameOffset = 0;   // decoded UTF-8 name, see CentralDirectory::Name
    uint32_t nameLength = 0;
    uint32_t externalAttributes = 0;
    uint32_t recordOffset = 0;  // of the central record, from the directory's start
    uint16_t rawNameLength = 0;
    uint16_t method = 0;       // the real method, also for AES members
    uint16_t flags = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint16_t versionMadeBy = 0;
    uint16_t internalAttributes = 0;
    uint8_t aesStrength = 0;      // 1, 2, 3 for 128, 192, 256 bits
    uint8_t aesVersion : 7 = 0;   // 1 or 2 for WinZip AES members (kAesOtherVersion: 0 or from 127 on), else 0
    uint8_t hasUnixMtime : 1 = 0;

    bool IsEncrypted() const { return flags & 1; }
    bool IsUtf8() const { return flags & 0x800; }
    bool HasUnixMode() const { return (versionMadeBy >> 8) == 3 && (externalAttributes >> 16); }
    uint32_t UnixMode() const { return externalAttributes >> 16; }
    bool IsSymlink() const { return HasUnixMode() && (UnixMode() & 0170000) == 0120000; }
};
static_assert(sizeof(Member) <= 64, "Member records stay compact");

class CentralDirectory {
public:
    // Opens and reads the archive. On failure Problem() says why and Members() is empty.
    // A directory that is only partly readable keeps the members read so far and sets
    // Damaged(). Anything but a regular file is refused without blocking (a FIFO, a device).
    bool Open(const std::string& sPath);
    ~CentralDirectory();

    // Before Open: the encoding of names without the UTF-8 flag or a Unicode path extra, and
    // of the comment; "" detects it over all of them. False for one that is not known.
    bool ChooseNameEncoding(std::string_view sName) { return m_encoding.Choose(sName); }
    // The encoding those names were read in ("CP437", "CP932", ...).
    const std::string& NameEncodingUsed() const { return m_encoding.Name(); }
    // The archive comment as UTF-8 (read like those names).
    const std::string& Comment() const { return m_comment; }
    bool HasZip64End() const { return m_zip64End; }
    // Bytes before the first member's local header (a self-extracting stub, say).
    uint64_t BytesAhead() const;

    // A deque: it grows in small blocks, never by copying everything read so far.
    const std::deque<Member>& Members() const { return m_members; }
    // The name as it crosses the interface: UTF-8, ill-formed sequences replaced by U+FFFD.
    std::string_view Name(const Member& m) const
    {
        return std::string_view(m_names.At(m.nameOffset), m.nameLength);
    }
    const char* NameZ(const Member& m) const { return m_names.At(m.nameOffset); }
    // The member's whole central directory record, as stored (read again from the file;
    // empty when that fails).
    std::string RawRecord(const Member& m) const;
    bool IsFolder(const Member& m) const;

    // Where member data must end: the next member's local header or the directory. Needs
    // BuildLayout first. bShared is set when another member starts at the same offset.
    void BuildLayout();
    uint64_t DataLimit(const Member& m, bool& bShared) const;

    int Fd() const { return m_fd.Get(); }
    uint64_t FileSize() const { return m_fileSize; }
    uint64_t DirectoryOffset() const { return m_directoryOffset; }  // where member data ends
    bool Damaged() const { return m_damaged; }  // also set when Open failed on damage
    const std::string& Problem() const { return m_problem; }

private:
    bool Fail(std::string sWhy, bool bDamaged = false);
    bool Damage(std::string sWhy);
    bool ReadAt(uint64_t offset, void* pBuffer, size_t size) const;
    bool ParseEntries(uint64_t start, uint64_t end, uint64_t count, bool bZip64);
    bool AddMember(const char* pRecord, uint64_t recordOffset);
    bool DecodeName(Member& m, std::string_view raw, std::string_view extra);
    bool StoreName(Member& m, size_t length);
    // Reads the names that need the legacy encoding, and the comment, in the encoding
    // chosen or detected over all of them.
    bool DecodeLegacy();
    bool StoreLegacyNames(size_t& replaced);
    void ParseExtra(Member& m, std::string_view extra, bool sizeMissing, bool packedMissing,
                    bool offsetMissing);

    UniqueFd m_fd;
    uint64_t m_fileSize = 0;
    uint64_t m_directoryOffset = 0;
    int64_t m_shift = 0;
    bool m_damaged = false;
    std::string m_problem;
    NameArena m_names;
    NameEncoding m_encoding;
    // Until the directory is read: the raw names that need the legacy encoding (each
    // ended by '\n') and which member each one is.
    std::string m_legacyRaw;
    std::vector<std::pair<size_t, uint64_t>> m_legacy;  // member index, offset in m_legacyRaw
    std::string m_rawComment, m_comment;
    bool m_zip64End = false;
    std::deque<Member> m_members;
    std::vector<uint64_t> m_offsets;  // sorted local header offsets
};

}  // namespace crvx
