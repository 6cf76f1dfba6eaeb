#include "tests/support/ArchiveBuilder.h"

#include <lzma.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace testzip {

namespace {

constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFFu;

// A member's data after compression and encryption, with the header values that describe it.
struct Encoded {
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t versionNeeded = 10;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    std::string data;  // the bytes that follow the local header
    std::string extra; // extra fields of both headers (the AES field)
};

void Put16(std::string& s, uint64_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint64_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, (v >> 16) & 0xFFFF);
}
void Put64(std::string& s, uint64_t v)
{
    Put32(s, v & kMax32);
    Put32(s, v >> 32);
}
uint16_t Get16(const std::string& s, size_t at)
{
    if (at + 2 > s.size())
        throw std::runtime_error("libzip output too short");
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t Get32(const std::string& s, size_t at)
{
    return Get16(s, at) | (static_cast<uint32_t>(Get16(s, at + 2)) << 16);
}
uint64_t Get64(const std::string& s, size_t at)
{
    return Get32(s, at) | (static_cast<uint64_t>(Get32(s, at + 4)) << 32);
}

uint16_t MethodNumber(Method m)
{
    switch (m) {
    case Method::Stored: return 0;
    case Method::Deflate: return 8;
    case Method::BZip2: return 12;
    case Method::LZMA: return 14;
    case Method::XZ: return 95;
    case Method::Zstd: return 93;
    }
    return 0;
}

uint16_t VersionFor(uint16_t method)
{
    switch (method) {
    case 0: return 10;
    case 8: return 20;
    case 12: return 46;
    default: return 63;
    }
}

bool IsAes(Crypto c)
{
    return c == Crypto::Aes128 || c == Crypto::Aes192 || c == Crypto::Aes256;
}

bool NeedsLibzip(const Member& m)
{
    if (m.kind == Kind::Folder || m.precompressed)
        return false;
    return m.method == Method::Deflate || m.method == Method::BZip2 || IsAes(m.crypto);
}

struct ZipSourceDeleter {
    void operator()(zip_source_t* p) const { zip_source_free(p); }
};

// Runs the libzip writer over the members it handles and returns, per member, what it wrote
// (empty for the others). Names inside this scratch archive are indexes; ours are applied by
// our own serializer.
std::vector<std::optional<Encoded>> EncodeWithLibzip(const std::vector<Member>& members)
{
    std::vector<std::optional<Encoded>> result(members.size());
    std::vector<size_t> owners;
    for (size_t i = 0; i < members.size(); ++i)
        if (NeedsLibzip(members[i]))
            owners.push_back(i);
    if (owners.empty())
        return result;

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceDeleter> target(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        throw std::runtime_error("libzip: cannot create a buffer");
    zip_t* za = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (!za)
        throw std::runtime_error(std::string("libzip: ") + zip_error_strerror(&error));
    zip_source_keep(target.get()); // the archive releases its reference on close
    auto fail = [&](const char* what) {
        std::string message = std::string("libzip: ") + what + ": " + zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error(message);
    };
    for (size_t k = 0; k < owners.size(); ++k) {
        const Member& m = members[owners[k]];
        zip_source_t* src = zip_source_buffer(za, m.data.data(), m.data.size(), 0);
        if (!src)
            fail("source");
        const zip_int64_t idx = zip_file_add(za, std::to_string(k).c_str(), src, 0);
        if (idx < 0) {
            zip_source_free(src);
            fail("add");
        }
        zip_int32_t method = ZIP_CM_STORE;
        if (m.method == Method::Deflate)
            method = ZIP_CM_DEFLATE;
        else if (m.method == Method::BZip2)
            method = ZIP_CM_BZIP2;
        else if (m.method != Method::Stored)
            throw std::invalid_argument("WinZip AES is built only over stored, deflate or bzip2");
        if (zip_set_file_compression(za, idx, method, static_cast<zip_uint32_t>(m.level)) < 0)
            fail("compression");
        if (IsAes(m.crypto) && !m.aesSalt) {
            const uint16_t em = m.crypto == Crypto::Aes128   ? ZIP_EM_AES_128
                                : m.crypto == Crypto::Aes192 ? ZIP_EM_AES_192
                                                             : ZIP_EM_AES_256;
            if (zip_file_set_encryption(za, idx, em, m.password.c_str()) < 0)
                fail("encryption");
        }
    }
    if (zip_close(za) < 0)
        fail("close");

    std::string bytes;
    zip_source_t* src = target.get();
    if (zip_source_open(src) < 0)
        throw std::runtime_error("libzip: cannot reopen the buffer");
    zip_source_seek(src, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(zip_source_tell(src)));
    zip_source_seek(src, 0, SEEK_SET);
    const zip_int64_t got = zip_source_read(src, bytes.data(), bytes.size());
    zip_source_close(src);
    if (got != static_cast<zip_int64_t>(bytes.size()) || bytes.size() < 22)
        throw std::runtime_error("libzip: short output");

    // The scratch archive has no comment, so its end record is the last 22 bytes; with
    // many members or large offsets libzip adds the ZIP64 end record before it.
    const size_t eocd = bytes.size() - 22;
    if (Get32(bytes, eocd) != 0x06054b50)
        throw std::runtime_error("libzip: unexpected end record");
    uint64_t count = Get16(bytes, eocd + 10);
    uint64_t at = Get32(bytes, eocd + 16);
    if (count == kMax16 || at == kMax32) {
        if (eocd < 20 || Get32(bytes, eocd - 20) != 0x07064b50)
            throw std::runtime_error("libzip: ZIP64 end locator missing");
        const uint64_t record = Get64(bytes, eocd - 20 + 8);
        if (Get32(bytes, record) != 0x06064b50)
            throw std::runtime_error("libzip: unexpected ZIP64 end record");
        count = Get64(bytes, record + 32);
        at = Get64(bytes, record + 48);
    }
    if (count != owners.size())
        throw std::runtime_error("libzip: unexpected member count");
    for (size_t k = 0; k < owners.size(); ++k) {
        if (Get32(bytes, at) != 0x02014b50)
            throw std::runtime_error("libzip: unexpected central entry");
        Encoded e;
        e.flags = Get16(bytes, at + 8) & 0x0003; // encryption and deflate-level bits
        e.method = Get16(bytes, at + 10);
        e.crc = Get32(bytes, at + 16);
        e.compressedSize = Get32(bytes, at + 20);
        e.size = Get32(bytes, at + 24);
        const size_t nameLen = Get16(bytes, at + 28);
        const size_t extraLen = Get16(bytes, at + 30);
        const size_t commentLen = Get16(bytes, at + 32);
        uint64_t local = Get32(bytes, at + 42);
        const size_t index = std::stoul(bytes.substr(at + 46, nameLen));
        // Keep the AES field for our headers; take large values from the ZIP64 field.
        for (size_t x = at + 46 + nameLen; x + 4 <= at + 46 + nameLen + extraLen;) {
            const uint16_t id = Get16(bytes, x);
            const uint16_t len = Get16(bytes, x + 2);
            if (id == 0x9901)
                e.extra = bytes.substr(x, 4 + len);
            if (id == 0x0001) {
                size_t v = x + 4;
                for (uint64_t* field : {&e.size, &e.compressedSize, &local}) {
                    if (*field == kMax32) {
                        *field = Get64(bytes, v);
                        v += 8;
                    }
                }
            }
            x += 4 + len;
        }
        e.versionNeeded = e.method == 99 ? 51 : VersionFor(e.method);
        const size_t dataAt = local + 30 + Get16(bytes, local + 26) + Get16(bytes, local + 28);
        if (dataAt + e.compressedSize > bytes.size())
            throw std::runtime_error("libzip: member data out of range");
        e.data = bytes.substr(dataAt, e.compressedSize);
        result.at(owners.at(index)) = std::move(e);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return result;
}

std::string CompressLzma(const std::string& data, int level)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, level > 0 ? static_cast<uint32_t>(level) : 6))
        throw std::runtime_error("liblzma: bad preset");
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint8_t props[5];
    if (lzma_properties_encode(&filters[0], props) != LZMA_OK)
        throw std::runtime_error("liblzma: properties");
    // The ZIP form: the LZMA SDK version (9.20), the properties' size, the properties, then
    // the raw stream, which liblzma always ends with an end marker.
    std::string out = {9, 20, 5, 0};
    out.append(reinterpret_cast<const char*>(props), 5);
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&strm, filters) != LZMA_OK)
        throw std::runtime_error("liblzma: encoder");
    std::string buffer(data.size() + data.size() / 2 + 4096, '\0');
    strm.next_in = reinterpret_cast<const uint8_t*>(data.data());
    strm.avail_in = data.size();
    strm.next_out = reinterpret_cast<uint8_t*>(buffer.data());
    strm.avail_out = buffer.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    const size_t produced = buffer.size() - strm.avail_out;
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("liblzma: compression failed");
    out.append(buffer, 0, produced);
    return out;
}

std::string CompressXz(const std::string& data, int level)
{
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    size_t pos = 0;
    if (lzma_easy_buffer_encode(level > 0 ? static_cast<uint32_t>(level) : 6, LZMA_CHECK_CRC64,
                                nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                data.size(), reinterpret_cast<uint8_t*>(out.data()), &pos,
                                out.size()) != LZMA_OK)
        throw std::runtime_error("liblzma: xz compression failed");
    out.resize(pos);
    return out;
}

std::string CompressZstd(const std::string& data, int level)
{
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t n =
        ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level > 0 ? level : 3);
    if (ZSTD_isError(n))
        throw std::runtime_error(std::string("libzstd: ") + ZSTD_getErrorName(n));
    out.resize(n);
    return out;
}

uint16_t DosTimeWord(const DosTime& t)
{
    return static_cast<uint16_t>(((t.hour & 0x1F) << 11) | ((t.minute & 0x3F) << 5) |
                                 ((t.second / 2) & 0x1F));
}
uint16_t DosDateWord(const DosTime& t)
{
    return static_cast<uint16_t>((((t.year - 1980) & 0x7F) << 9) | ((t.month & 0x0F) << 5) |
                                 (t.day & 0x1F));
}

// Traditional PKWARE encryption: three keys stirred by CRC-32 steps.
class ZipCryptoKeys {
public:
    explicit ZipCryptoKeys(const std::string& password)
    {
        for (char c : password)
            Update(static_cast<uint8_t>(c));
    }
    uint8_t Encrypt(uint8_t plain)
    {
        // Unsigned: the product of two 16-bit values overflows an int.
        const uint32_t t = (m_k2 & 0xFFFF) | 2;
        const uint8_t cipher = plain ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8);
        Update(plain);
        return cipher;
    }

private:
    static uint32_t CrcStep(uint32_t crc, uint8_t b)
    {
        for (int i = 0; i < 8; ++i) {
            const bool low = ((crc ^ b) & 1) != 0;
            crc >>= 1;
            b >>= 1;
            if (low)
                crc ^= 0xEDB88320u;
        }
        return crc;
    }
    void Update(uint8_t c)
    {
        m_k0 = CrcStep(m_k0, c);
        m_k1 = (m_k1 + (m_k0 & 0xFF)) * 134775813u + 1;
        m_k2 = CrcStep(m_k2, static_cast<uint8_t>(m_k1 >> 24));
    }
    uint32_t m_k0 = 0x12345678u, m_k1 = 0x23456789u, m_k2 = 0x34567890u;
};

void ApplyZipCrypto(Encoded& e, const Member& m, size_t index)
{
    // Eleven arbitrary bytes, then the check byte a reader compares after decrypting them.
    std::mt19937 random(static_cast<uint32_t>(index * 7919 + e.crc));
    std::string header(12, '\0');
    for (size_t i = 0; i < 11; ++i)
        header[i] = static_cast<char>(random() & 0xFF);
    header[11] = static_cast<char>(m.dataDescriptor ? (DosTimeWord(m.time) >> 8)
                                                    : (e.crc >> 24));
    ZipCryptoKeys keys(m.password);
    std::string out;
    out.reserve(12 + e.data.size());
    for (char c : header)
        out += static_cast<char>(keys.Encrypt(static_cast<uint8_t>(c)));
    for (char c : e.data)
        out += static_cast<char>(keys.Encrypt(static_cast<uint8_t>(c)));
    e.data = std::move(out);
    e.compressedSize = e.data.size();
    e.flags |= 0x0001;
    e.versionNeeded = std::max<uint16_t>(e.versionNeeded, 20);
}

// WinZip AES with the member's own salt, one counter block at a time.
void ApplyWinZipAes(Encoded& e, const Member& m)
{
    const size_t keySize = m.crypto == Crypto::Aes128 ? 16 : m.crypto == Crypto::Aes192 ? 24 : 32;
    const std::string& salt = *m.aesSalt;
    if (salt.size() != keySize / 2)
        throw std::invalid_argument("the AES salt must be half the key size");
    std::string keys(2 * keySize + 2, '\0');
    if (PKCS5_PBKDF2_HMAC(m.password.data(), static_cast<int>(m.password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          1000, EVP_sha1(), static_cast<int>(keys.size()),
                          reinterpret_cast<unsigned char*>(keys.data())) != 1)
        throw std::runtime_error("OpenSSL: PBKDF2 failed");
    const auto* key = reinterpret_cast<const unsigned char*>(keys.data());
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> aes(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const EVP_CIPHER* ecb = keySize == 16 ? EVP_aes_128_ecb() : keySize == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    if (!aes || EVP_EncryptInit_ex(aes.get(), ecb, nullptr, key, nullptr) != 1)
        throw std::runtime_error("OpenSSL: AES failed");
    EVP_CIPHER_CTX_set_padding(aes.get(), 0);
    std::string encrypted = e.data;
    for (size_t at = 0; at < encrypted.size(); at += 16) {
        unsigned char counter[16] = {}, stream[16];
        uint64_t block = at / 16 + 1; // little-endian, from 1
        for (int i = 0; i < 8; ++i)
            counter[i] = static_cast<unsigned char>(block >> (8 * i));
        int produced = 0;
        if (EVP_EncryptUpdate(aes.get(), stream, &produced, counter, 16) != 1 || produced != 16)
            throw std::runtime_error("OpenSSL: AES failed");
        for (size_t i = 0; i < 16 && at + i < encrypted.size(); ++i)
            encrypted[at + i] = static_cast<char>(encrypted[at + i] ^ stream[i]);
    }
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int codeSize = 0;
    if (!HMAC(EVP_sha1(), key + keySize, static_cast<int>(keySize),
              reinterpret_cast<const unsigned char*>(encrypted.data()), encrypted.size(), code, &codeSize))
        throw std::runtime_error("OpenSSL: HMAC failed");
    e.data = salt + keys.substr(2 * keySize, 2) + encrypted + std::string(reinterpret_cast<char*>(code), 10);
    e.extra.clear();
    Put16(e.extra, 0x9901);
    Put16(e.extra, 7);
    Put16(e.extra, m.ae2 ? 2 : 1);
    e.extra += "AE";
    e.extra += static_cast<char>(keySize == 16 ? 1 : keySize == 24 ? 2 : 3);
    Put16(e.extra, e.method);
    e.method = 99;
    e.compressedSize = e.data.size();
    e.flags |= 0x0001;
    e.versionNeeded = 51;
}

Encoded Encode(const Member& m, std::optional<Encoded>& fromLibzip, size_t index)
{
    // libzip encrypts only what it compressed itself; with a fixed salt we encrypt anything.
    if (IsAes(m.crypto) && ((m.precompressed && !m.aesSalt) || m.kind == Kind::Folder))
        throw std::invalid_argument("WinZip AES needs a file or link with data to compress");
    Encoded e;
    if (fromLibzip) {
        e = std::move(*fromLibzip);
        if (m.ae2)
            e.crc = 0;
    } else if (m.kind == Kind::Folder) {
        e.versionNeeded = 20;
    } else if (m.precompressed) {
        e.method = MethodNumber(m.method);
        e.data = m.precompressed->bytes;
        e.size = m.precompressed->size;
        e.crc = m.precompressed->crc;
        e.versionNeeded = VersionFor(e.method);
    } else {
        e.method = MethodNumber(m.method);
        e.size = m.data.size();
        e.crc = Crc32(m.data);
        e.versionNeeded = VersionFor(e.method);
        switch (m.method) {
        case Method::Stored: e.data = m.data; break;
        case Method::LZMA:
            e.data = CompressLzma(m.data, m.level);
            e.flags |= 0x0002; // the stream ends with an end marker
            break;
        case Method::XZ: e.data = CompressXz(m.data, m.level); break;
        case Method::Zstd: e.data = CompressZstd(m.data, m.level); break;
        case Method::Deflate:
        case Method::BZip2: throw std::logic_error("deflate and bzip2 go through libzip");
        }
    }
    if (m.method == Method::LZMA && m.precompressed)
        e.flags |= 0x0002;
    e.compressedSize = e.data.size();
    if (m.crypto == Crypto::ZipCrypto)
        ApplyZipCrypto(e, m, index);
    if (IsAes(m.crypto) && m.aesSalt)
        ApplyWinZipAes(e, m);
    return e;
}

bool NameWantsUtf8(const std::string& name)
{
    for (char c : name)
        if (static_cast<uint8_t>(c) > 0x7F)
            return true;
    return false;
}

uint32_t ExternalAttributes(const Member& m)
{
    const uint32_t dosAttrs = m.kind == Kind::Folder ? 0x10 : 0x20;
    if (!m.unixMode)
        return dosAttrs;
    uint32_t mode = *m.unixMode;
    if ((mode & 0170000) == 0)
        mode |= m.kind == Kind::Folder ? 0040000 : m.kind == Kind::Symlink ? 0120000 : 0100000;
    return (mode << 16) | (m.kind == Kind::Folder ? 0x10 : 0);
}

} // namespace

// ---- Member -------------------------------------------------------------------------------

Member& Member::With(Method m, int iLevel)
{
    method = m;
    level = iLevel;
    return *this;
}
Member& Member::Encrypt(Crypto c, std::string sPassword)
{
    crypto = c;
    password = std::move(sPassword);
    return *this;
}
Member& Member::At(DosTime t)
{
    time = t;
    return *this;
}
Member& Member::Mode(uint32_t lMode)
{
    unixMode = lMode;
    return *this;
}
Member& Member::Utf8(bool bFlag)
{
    utf8Flag = bFlag;
    return *this;
}
Member& Member::Claim(const Claims& c)
{
    local = c;
    central = c;
    return *this;
}

Member File(std::string sName, std::string sData)
{
    Member m;
    m.name = std::move(sName);
    m.data = std::move(sData);
    return m;
}

Member Folder(std::string sName)
{
    Member m;
    m.kind = Kind::Folder;
    m.name = std::move(sName);
    if (m.name.empty() || m.name.back() != '/')
        m.name += '/';
    m.method = Method::Stored;
    return m;
}

Member Symlink(std::string sName, std::string sTarget)
{
    Member m;
    m.kind = Kind::Symlink;
    m.name = std::move(sName);
    m.data = std::move(sTarget);
    m.method = Method::Stored;
    m.unixMode = 0777;
    return m;
}

Member ZerosBomb(std::string sName, uint64_t lSize)
{
    // Each chunk ends with a full flush, which empties the compressor's history, so every
    // chunk after the first compresses to the same bytes and can simply be repeated.
    constexpr size_t kChunk = 1 << 20;
    const std::string zeros(kChunk, '\0');
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: deflateInit2");
    std::string buffer(kChunk, '\0');
    auto run = [&](size_t n, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        zs.avail_in = static_cast<uInt>(n);
        std::string out;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = static_cast<uInt>(buffer.size());
            deflate(&zs, flush);
            out.append(buffer, 0, buffer.size() - zs.avail_out);
        } while (zs.avail_out == 0 || zs.avail_in != 0);
        return out;
    };
    const uint64_t fullChunks = lSize / kChunk;
    const size_t rest = static_cast<size_t>(lSize % kChunk);
    Precompressed p;
    p.size = lSize;
    std::string repeated;
    for (uint64_t i = 0; i < fullChunks; ++i) {
        if (i < 2)
            repeated = run(kChunk, Z_FULL_FLUSH);
        p.bytes += repeated;
    }
    if (rest)
        p.bytes += run(rest, Z_FULL_FLUSH);
    p.bytes += run(0, Z_FINISH);
    deflateEnd(&zs);

    uint32_t crc = 0;
    const uint32_t chunkCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kChunk));
    for (uint64_t i = 0; i < fullChunks; ++i)
        crc = static_cast<uint32_t>(crc32_combine(crc, chunkCrc, kChunk));
    crc = static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(rest)));
    p.crc = crc;

    Member m;
    m.name = std::move(sName);
    m.method = Method::Deflate;
    m.precompressed = std::move(p);
    return m;
}

// ---- Archive ------------------------------------------------------------------------------

Archive& Archive::Add(Member m)
{
    members.push_back(std::move(m));
    return *this;
}

std::string Archive::Bytes() const
{
    std::vector<std::optional<Encoded>> fromLibzip = EncodeWithLibzip(members);
    std::vector<Encoded> encoded;
    encoded.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        encoded.push_back(Encode(members[i], fromLibzip[i], i));

    std::string out = prefix;
    std::vector<uint64_t> offsets(members.size());
    std::vector<uint16_t> flagWords(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const Encoded& e = encoded[i];
        uint16_t flags = e.flags;
        if (m.dataDescriptor)
            flags |= 0x0008;
        if (m.utf8Flag.value_or(NameWantsUtf8(m.name)))
            flags |= 0x0800;
        flagWords[i] = flags;
        if (m.overlapWith) {
            if (*m.overlapWith >= i)
                throw std::invalid_argument("overlapWith must name an earlier member");
            offsets[i] = offsets[*m.overlapWith];
            continue;
        }
        offsets[i] = out.size();

        const uint32_t crc = m.local.crc.value_or(m.dataDescriptor ? 0 : e.crc);
        const uint64_t csize = m.local.compressedSize.value_or(m.dataDescriptor ? 0 : e.compressedSize);
        const uint64_t usize = m.local.uncompressedSize.value_or(m.dataDescriptor ? 0 : e.size);
        const bool local64 = zip64 || csize >= kMax32 || usize >= kMax32;
        std::string extra = e.extra + m.extraFields;
        if (local64) {
            Put16(extra, 0x0001);
            Put16(extra, 16);
            Put64(extra, usize);
            Put64(extra, csize);
        }
        Put32(out, 0x04034b50);
        Put16(out, local64 ? std::max<uint16_t>(e.versionNeeded, 45) : e.versionNeeded);
        Put16(out, m.local.flags.value_or(flags));
        Put16(out, m.local.method.value_or(e.method));
        Put16(out, DosTimeWord(m.time));
        Put16(out, DosDateWord(m.time));
        Put32(out, crc);
        Put32(out, local64 ? kMax32 : csize);
        Put32(out, local64 ? kMax32 : usize);
        Put16(out, m.name.size());
        Put16(out, extra.size());
        out += m.name;
        out += extra;
        out += e.data;
        if (m.dataDescriptor) {
            Put32(out, 0x08074b50);
            Put32(out, m.local.crc.value_or(e.crc));
            const uint64_t dc = m.local.compressedSize.value_or(e.compressedSize);
            const uint64_t du = m.local.uncompressedSize.value_or(e.size);
            if (local64) {
                Put64(out, dc);
                Put64(out, du);
            } else {
                Put32(out, dc);
                Put32(out, du);
            }
        }
    }

    const uint64_t centralOffset = out.size();
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        const Encoded& e = encoded[i];
        const uint64_t csize = m.central.compressedSize.value_or(e.compressedSize);
        const uint64_t usize = m.central.uncompressedSize.value_or(e.size);
        const uint64_t offset = m.localHeaderOffset.value_or(offsets[i]);
        std::string z64;
        if (zip64 || usize >= kMax32)
            Put64(z64, usize);
        if (zip64 || csize >= kMax32)
            Put64(z64, csize);
        if (zip64 || offset >= kMax32)
            Put64(z64, offset);
        std::string extra = e.extra + m.extraFields;
        if (!z64.empty()) {
            Put16(extra, 0x0001);
            Put16(extra, z64.size());
            extra += z64;
        }
        const uint16_t made = m.unixMode ? (3 << 8) | 30 : 20;
        uint16_t needed = e.versionNeeded;
        if (!z64.empty())
            needed = std::max<uint16_t>(needed, 45);
        Put32(out, 0x02014b50);
        Put16(out, made);
        Put16(out, needed);
        Put16(out, m.central.flags.value_or(flagWords[i]));
        Put16(out, m.central.method.value_or(e.method));
        Put16(out, DosTimeWord(m.time));
        Put16(out, DosDateWord(m.time));
        Put32(out, m.central.crc.value_or(e.crc));
        Put32(out, (zip64 || csize >= kMax32) ? kMax32 : csize);
        Put32(out, (zip64 || usize >= kMax32) ? kMax32 : usize);
        Put16(out, m.name.size());
        Put16(out, extra.size());
        Put16(out, 0); // comment
        Put16(out, 0); // disk
        Put16(out, m.textFlag ? 1 : 0);
        Put32(out, ExternalAttributes(m));
        Put32(out, (zip64 || offset >= kMax32) ? kMax32 : offset);
        out += m.name;
        out += extra;
    }

    const uint64_t count = end.entryCount.value_or(members.size());
    const uint64_t cdSize = end.centralSize.value_or(out.size() - centralOffset);
    const uint64_t cdOffset = end.centralOffset.value_or(centralOffset);
    const bool end64 = zip64 || count >= kMax16 || cdSize >= kMax32 || cdOffset >= kMax32;
    if (end64) {
        const uint64_t recordAt = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, count);
        Put64(out, count);
        Put64(out, cdSize);
        Put64(out, cdOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, recordAt);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, end64 ? kMax16 : count);
    Put16(out, end64 ? kMax16 : count);
    Put32(out, end64 ? kMax32 : cdSize);
    Put32(out, end64 ? kMax32 : cdOffset);
    Put16(out, comment.size());
    out += comment;
    out += suffix;
    return out;
}

void Archive::WriteTo(const std::filesystem::path& path) const
{
    WriteBytes(path, Bytes());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

uint32_t Crc32(std::string_view data)
{
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes at most uInt bytes at a time.
    while (!data.empty()) {
        const size_t n = std::min<size_t>(data.size(), 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(n));
        data.remove_prefix(n);
    }
    return static_cast<uint32_t>(crc);
}

std::string Noise(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

std::string RawDeflate(std::string_view data, int level, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK)
        throw std::runtime_error("zlib: deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("zlib: deflate did not finish");
    return out;
}

} // namespace testzip
