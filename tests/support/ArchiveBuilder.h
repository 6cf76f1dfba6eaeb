#pragma once
// Builds ZIP archives for tests at run time, so no test depends on archive files kept in the
// tree or on tools the machine may lack.
//
//   testzip::Archive zip;
//   zip.Add(testzip::File("dir/a.txt", "hello"));                        // deflated
//   zip.Add(testzip::File("b.bin", data).With(testzip::Method::Zstd));
//   zip.Add(testzip::Folder("dir/"));
//   zip.Add(testzip::Symlink("link", "../outside").Mode(0777));
//   zip.Add(testzip::File("secret.txt", "s3cret").Encrypt(testzip::Crypto::Aes256, "pw"));
//   zip.Add(testzip::File("../evil", "x"));                              // any name bytes
//   zip.WriteTo(dir / "t.zip");
//
// Every header field is written by our own serializer; libzip compresses (deflate, bzip2)
// and encrypts (WinZip AES) the member data, liblzma and libzstd compress LZMA, XZ and
// Zstandard, and ZipCrypto is applied here. Because headers are ours, a member may carry any
// name bytes (NUL, "..", "/abs", "C:\x"), any DOS time and Unix mode, and may state lies on
// purpose (Claims) to make broken archives; Bytes() gives the raw archive for further damage
// (truncation, flipped bytes).
//
// All functions throw std::runtime_error (or std::invalid_argument for combinations that
// cannot be built) instead of writing a wrong archive.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testzip {

// Compression method of a member. LZMA is written with an end marker (flag bit 1).
enum class Method { Stored, Deflate, BZip2, LZMA, XZ, Zstd };

// Encryption of a member. The AES kinds are WinZip AES (method 99 with the 0x9901 field).
enum class Crypto { None, ZipCrypto, Aes128, Aes192, Aes256 };

enum class Kind { File, Folder, Symlink };

// A DOS date and time, written to the headers exactly as given (seconds are stored halved,
// so odd seconds round down). Out-of-range values are allowed, to make odd archives.
struct DosTime {
    int year = 2020, month = 6, day = 15, hour = 12, minute = 34, second = 56;
};

// Values a header states instead of the true ones (unset: the truth).
struct Claims {
    std::optional<uint32_t> crc = {};
    std::optional<uint64_t> compressedSize = {};
    std::optional<uint64_t> uncompressedSize = {};
    std::optional<uint16_t> method = {}; // the method number in the header (e.g. 77, unknown)
    std::optional<uint16_t> flags = {};  // the general-purpose bit flags
};

// Compressed bytes supplied as they are; method, size and CRC describe them.
struct Precompressed {
    std::string bytes;
    uint64_t size = 0; // uncompressed size
    uint32_t crc = 0;  // CRC-32 of the uncompressed data
};

struct Member {
    Kind kind = Kind::File;
    std::string name;        // stored bytes exactly as given ("/" separators, folders end "/")
    std::string data;        // a file's content, a link's target
    Method method = Method::Deflate;
    int level = 0;           // compression level, 0: the library's default
    Crypto crypto = Crypto::None;
    std::string password;
    bool ae2 = false;        // AES written as 7-Zip's AE-2 form: CRC-32 stored as 0
    // AES with this salt (8, 12 or 16 bytes for 128, 192, 256 bits) instead of a random one:
    // encrypted here (over OpenSSL) rather than by libzip, so that a test can pick passwords
    // whose check values collide, or encrypt precompressed (broken) data.
    std::optional<std::string> aesSalt;
    DosTime time;
    std::optional<uint32_t> unixMode; // set: made on Unix, mode in the external attributes
    std::optional<bool> utf8Flag;     // unset: flag set when the name has a byte above 0x7F
    bool dataDescriptor = false;      // sizes and CRC after the data (flag bit 3)
    bool textFlag = false;            // internal attribute bit 0: the member is text
    std::optional<Precompressed> precompressed; // use these bytes instead of compressing data
    std::string extraFields; // further extra fields (id, length, data), raw, in both headers

    Claims local;   // lies of the local header
    Claims central; // lies of the central directory entry
    // The central entry points at an earlier member's local header (by index) and this
    // member writes no local header or data of its own: overlapping members.
    std::optional<size_t> overlapWith;
    std::optional<uint64_t> localHeaderOffset; // the central entry states this offset

    Member& With(Method m, int iLevel = 0);
    Member& Encrypt(Crypto c, std::string sPassword);
    Member& At(DosTime t);
    // Permission bits, or a full st_mode; the file type bits follow the kind when absent.
    Member& Mode(uint32_t lMode);
    Member& Utf8(bool bFlag);
    Member& Claim(const Claims& c); // the same lies in both headers
};

Member File(std::string sName, std::string sData);
Member Folder(std::string sName); // a trailing "/" is added when missing
Member Symlink(std::string sName, std::string sTarget); // mode 0777 unless set otherwise

// A deflated member of lSize zero bytes, made in time and memory proportional to the
// compressed size (about lSize / 1000): a zip bomb of extreme ratio with honest headers.
Member ZerosBomb(std::string sName, uint64_t lSize);

// Values the end records state instead of the true ones.
struct EndClaims {
    std::optional<uint64_t> entryCount = {}; // both the disk and the total count
    std::optional<uint64_t> centralSize = {};
    std::optional<uint64_t> centralOffset = {};
};

struct Archive {
    std::vector<Member> members;
    std::string prefix;    // bytes before the first local header (a stub, junk)
    std::string suffix;    // bytes after the end record
    std::string comment;   // archive comment
    bool zip64 = false;    // ZIP64 extra fields and end records even where not needed
    EndClaims end;

    Archive& Add(Member m);
    std::string Bytes() const;
    void WriteTo(const std::filesystem::path& path) const;
};

// Writes bytes to a file (replacing it); for archives damaged by hand.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// CRC-32 as ZIP uses it.
uint32_t Crc32(std::string_view data);

// Bytes of every value, the same for a seed: what no compressor shrinks.
std::string Noise(size_t size, uint32_t seed);

// Raw deflate data (no zlib or gzip frame) made by zlib at a level and strategy (0 is zlib's
// default strategy), for the decoders' own tests.
std::string RawDeflate(std::string_view data, int level = 6, int strategy = 0);

} // namespace testzip
