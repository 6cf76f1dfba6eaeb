// Reads what the archive builder writes back through libzip (and liblzma/libzstd for the
// methods this libzip cannot decompress), so engine tests can trust their fixtures.
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

using namespace testzip;

struct ZipCloser {
    void operator()(zip_t* p) const { zip_discard(p); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr OpenZip(const std::filesystem::path& path)
{
    int err = 0;
    return ZipPtr(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
}

// The member's bytes as libzip gives them: decompressed, or with ZIP_FL_COMPRESSED only
// decrypted. Sets ok to false when libzip reports an error while reading.
std::string ReadMember(zip_t* za, zip_uint64_t i, const char* password, zip_flags_t flags,
                       bool& ok)
{
    ok = false;
    zip_file_t* f = zip_fopen_index_encrypted(za, i, flags, password);
    if (!f)
        return {};
    std::string out;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ok = n == 0;
    zip_fclose(f);
    return out;
}

std::string DecompressRaw(Method m, const std::string& raw)
{
    std::string out;
    if (m == Method::Zstd) {
        out.resize(ZSTD_getFrameContentSize(raw.data(), raw.size()));
        const size_t n = ZSTD_decompress(out.data(), out.size(), raw.data(), raw.size());
        return ZSTD_isError(n) ? std::string("<zstd error>") : out;
    }
    std::string input = raw;
    lzma_stream strm = LZMA_STREAM_INIT;
    if (m == Method::LZMA) {
        // The ZIP form's properties, turned into the .lzma form liblzma reads: properties,
        // then an unknown size (the stream has an end marker).
        if (raw.size() < 9 || raw[2] != 5)
            return "<bad lzma header>";
        input = raw.substr(4, 5) + std::string(8, '\xFF') + raw.substr(9);
        if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
            return "<lzma init>";
    } else if (lzma_stream_decoder(&strm, UINT64_MAX, 0) != LZMA_OK) {
        return "<xz init>";
    }
    strm.next_in = reinterpret_cast<const uint8_t*>(input.data());
    strm.avail_in = input.size();
    char buf[65536];
    lzma_ret ret;
    do {
        strm.next_out = reinterpret_cast<uint8_t*>(buf);
        strm.avail_out = sizeof buf;
        ret = lzma_code(&strm, LZMA_FINISH);
        out.append(buf, sizeof buf - strm.avail_out);
    } while (ret == LZMA_OK);
    lzma_end(&strm);
    return ret == LZMA_STREAM_END ? out : "<lzma error>";
}

std::string Inflate(const std::string& raw)
{
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return "<inflate init>";
    std::string out;
    char buf[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    zs.avail_in = static_cast<uInt>(raw.size());
    int ret;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        ret = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (ret == Z_OK);
    inflateEnd(&zs);
    return ret == Z_STREAM_END ? out : "<inflate error>";
}

std::string SampleText()
{
    std::string s;
    for (int i = 0; i < 2000; ++i)
        s += "line " + std::to_string(i * 7919 % 1000) + " of some compressible text\n";
    return s;
}

struct RoundTrip {
    Method method;
    Crypto crypto;
};

class ArchiveBuilderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ArchiveBuilderRoundTrip, ContentAndHeadersReadBack)
{
    const RoundTrip c = GetParam();
    ScratchDir dir("builder");
    const std::string text = SampleText();
    Archive zip;
    zip.Add(File("dir/sample.txt", text).With(c.method).Encrypt(c.crypto, "pw").At({2019, 11, 3, 17, 45, 10}));
    zip.Add(File("empty", "").With(c.method).Encrypt(c.crypto, "pw"));
    zip.WriteTo(dir / "t.zip");

    ZipPtr za = OpenZip(dir / "t.zip");
    ASSERT_TRUE(za);
    ASSERT_EQ(zip_get_num_entries(za.get(), 0), 2);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za.get(), 0, 0, &st), 0);
    EXPECT_STREQ(st.name, "dir/sample.txt");
    EXPECT_EQ(st.size, text.size());
    EXPECT_EQ(st.crc, Crc32(text));
    EXPECT_EQ(st.encryption_method != ZIP_EM_NONE, c.crypto != Crypto::None);
    std::tm local{};
    local.tm_year = 119, local.tm_mon = 10, local.tm_mday = 3;
    local.tm_hour = 17, local.tm_min = 45, local.tm_sec = 10, local.tm_isdst = -1;
    EXPECT_EQ(st.mtime, std::mktime(&local));

    const bool native = c.method == Method::Stored || c.method == Method::Deflate ||
                        c.method == Method::BZip2;
    for (zip_uint64_t i = 0; i < 2; ++i) {
        bool ok = false;
        std::string got = ReadMember(za.get(), i, "pw", native ? 0 : ZIP_FL_COMPRESSED, ok);
        ASSERT_TRUE(ok) << zip_strerror(za.get());
        if (!native)
            got = DecompressRaw(c.method, got);
        EXPECT_EQ(got, i == 0 ? text : std::string()) << "member " << i;
    }
    if (c.crypto != Crypto::None) {
        bool ok = true;
        ReadMember(za.get(), 0, "wrong", 0, ok);
        EXPECT_FALSE(ok) << "a wrong password must not read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ArchiveBuilderRoundTrip,
    ::testing::Values(RoundTrip{Method::Stored, Crypto::None},
                      RoundTrip{Method::Deflate, Crypto::None},
                      RoundTrip{Method::BZip2, Crypto::None},
                      RoundTrip{Method::LZMA, Crypto::None}, RoundTrip{Method::XZ, Crypto::None},
                      RoundTrip{Method::Zstd, Crypto::None},
                      RoundTrip{Method::Stored, Crypto::ZipCrypto},
                      RoundTrip{Method::Deflate, Crypto::ZipCrypto},
                      RoundTrip{Method::Zstd, Crypto::ZipCrypto},
                      RoundTrip{Method::Stored, Crypto::Aes128},
                      RoundTrip{Method::Deflate, Crypto::Aes192},
                      RoundTrip{Method::BZip2, Crypto::Aes256}));

TEST(ArchiveBuilder, NamesKindsAndModes)
{
    ScratchDir dir("builder");
    Archive zip;
    zip.Add(Folder("d"));
    zip.Add(Symlink("d/link", "../../outside"));
    zip.Add(File("../evil", "x").Mode(0640));
    zip.Add(File("a\\b", "y"));
    zip.Add(File("caf\xC3\xA9", "utf8"));
    zip.Add(File("\x81" "ber", "cp437").Utf8(false));
    zip.WriteTo(dir / "t.zip");

    ZipPtr za = OpenZip(dir / "t.zip");
    ASSERT_TRUE(za);
    const char* names[] = {"d/", "d/link", "../evil", "a\\b", "caf\xC3\xA9", "\x81" "ber"};
    for (zip_uint64_t i = 0; i < 6; ++i)
        EXPECT_STREQ(zip_get_name(za.get(), i, ZIP_FL_ENC_RAW), names[i]);
    // Without the flag libzip reads the name as CP437 and hands it over as UTF-8.
    EXPECT_STREQ(zip_get_name(za.get(), 5, 0), "\xC3\xBC" "ber");
    EXPECT_STREQ(zip_get_name(za.get(), 4, 0), "caf\xC3\xA9");

    zip_uint8_t opsys = 0;
    zip_uint32_t attrs = 0;
    ASSERT_EQ(zip_file_get_external_attributes(za.get(), 1, 0, &opsys, &attrs), 0);
    EXPECT_EQ(opsys, ZIP_OPSYS_UNIX);
    EXPECT_EQ(attrs >> 16, 0120777u);
    ASSERT_EQ(zip_file_get_external_attributes(za.get(), 2, 0, &opsys, &attrs), 0);
    EXPECT_EQ(attrs >> 16, 0100640u);
    ASSERT_EQ(zip_file_get_external_attributes(za.get(), 0, 0, &opsys, &attrs), 0);
    EXPECT_EQ(attrs & 0x10, 0x10u) << "a folder carries the DOS folder attribute";
    bool ok = false;
    EXPECT_EQ(ReadMember(za.get(), 1, nullptr, 0, ok), "../../outside");
}

TEST(ArchiveBuilder, Ae2StoresCrcZeroAndStillDecrypts)
{
    ScratchDir dir("builder");
    const std::string text = SampleText();
    Archive zip;
    Member m = File("seven.txt", text).Encrypt(Crypto::Aes256, "pw");
    m.ae2 = true;
    zip.Add(m);
    zip.WriteTo(dir / "t.zip");
    ZipPtr za = OpenZip(dir / "t.zip");
    ASSERT_TRUE(za);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za.get(), 0, 0, &st), 0);
    EXPECT_EQ(st.crc, 0u);
    // Read raw (libzip decrypts and checks the HMAC, but checks no CRC), inflate here.
    bool ok = false;
    const std::string raw = ReadMember(za.get(), 0, "pw", ZIP_FL_COMPRESSED, ok);
    EXPECT_TRUE(ok) << zip_strerror(za.get());
    EXPECT_EQ(Inflate(raw), text);
}

TEST(ArchiveBuilder, Zip64DataDescriptorAndPrefixStillRead)
{
    ScratchDir dir("builder");
    Archive zip;
    zip.zip64 = true;
    zip.prefix = "#!/bin/sh\nexit 0\n";
    Member m = File("a.txt", SampleText());
    m.dataDescriptor = true;
    zip.Add(m);
    zip.Add(File("b.txt", "bee").Encrypt(Crypto::ZipCrypto, "pw"));
    zip.members.back().dataDescriptor = true;
    zip.WriteTo(dir / "t.zip");
    ZipPtr za = OpenZip(dir / "t.zip");
    ASSERT_TRUE(za);
    bool ok = false;
    EXPECT_EQ(ReadMember(za.get(), 0, nullptr, 0, ok), SampleText());
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadMember(za.get(), 1, "pw", 0, ok), "bee");
    EXPECT_TRUE(ok);
}

TEST(ArchiveBuilder, ClaimsAreWrittenAsGiven)
{
    ScratchDir dir("builder");
    Archive zip;
    zip.Add(File("badcrc", "content").Claim({.crc = 0x12345678}));
    Member big = File("huge", "small");
    big.central.uncompressedSize = 1ull << 40; // beyond 32 bits: goes into a ZIP64 field
    zip.Add(big);
    zip.WriteTo(dir / "t.zip");
    int err = 0;
    ZipPtr za(zip_open((dir / "t.zip").c_str(), ZIP_RDONLY, &err));
    ASSERT_TRUE(za);
    bool ok = true;
    ReadMember(za.get(), 0, nullptr, 0, ok);
    EXPECT_FALSE(ok) << "a CRC lie must be seen when reading";
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za.get(), 1, 0, &st), 0);
    EXPECT_EQ(st.size, 1ull << 40);
}

TEST(ArchiveBuilder, EndRecordLiesAndRawNamesAreWritten)
{
    ScratchDir dir("builder");
    Archive zip;
    zip.Add(File(std::string("nul\0inside", 10), "a"));
    zip.Add(File("b", "b"));
    zip.members.back().extraFields = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x60", 9);
    const std::string bytes = zip.Bytes();
    size_t copies = 0;
    for (size_t at = 0; (at = bytes.find(std::string("nul\0inside", 10), at)) != std::string::npos; ++at)
        ++copies;
    EXPECT_EQ(copies, 2u) << "the name, NUL and all, in the local and the central header";
    {
        WriteBytes(dir / "extra.zip", bytes);
        ZipPtr za = OpenZip(dir / "extra.zip");
        ASSERT_TRUE(za);
        zip_uint16_t len = 0;
        const zip_uint8_t* ut = zip_file_extra_field_get_by_id(za.get(), 1, 0x5455, 0, &len,
                                                               ZIP_FL_CENTRAL);
        ASSERT_TRUE(ut);
        EXPECT_EQ(len, 5);
        EXPECT_EQ(ut[4], 0x60) << "the extra field's data as given";
    }

    int err = 0;
    for (const EndClaims& lie : {EndClaims{.entryCount = 3}, EndClaims{.centralOffset = 5},
                                 EndClaims{.centralSize = 1}}) {
        zip.end = lie;
        zip.WriteTo(dir / "lie.zip");
        ZipPtr za(zip_open((dir / "lie.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
        EXPECT_FALSE(za) << "libzip opened an archive whose end record lies";
    }
}

// More members than the classic end record counts: libzip's scratch archive, and ours,
// need the ZIP64 end records.
TEST(ArchiveBuilder, ManyMembersReadBack)
{
    ScratchDir dir("builder");
    constexpr int kMembers = 0x10000 + 5;
    Archive zip;
    for (int i = 0; i < kMembers; ++i)
        zip.Add(File("m" + std::to_string(i), std::to_string(i)));
    zip.WriteTo(dir / "t.zip");
    ZipPtr za = OpenZip(dir / "t.zip");
    ASSERT_TRUE(za);
    ASSERT_EQ(zip_get_num_entries(za.get(), 0), kMembers);
    bool ok = false;
    EXPECT_EQ(ReadMember(za.get(), kMembers - 1, nullptr, 0, ok), std::to_string(kMembers - 1));
    EXPECT_TRUE(ok);
}

TEST(ArchiveBuilder, ZerosBombIsSmallAndHonest)
{
    ScratchDir dir("builder");
    const uint64_t size = (64ull << 20) + 12345;
    Archive zip;
    zip.Add(ZerosBomb("zeros", size));
    const std::string bytes = zip.Bytes();
    EXPECT_LT(bytes.size(), size / 500);
    WriteBytes(dir / "t.zip", bytes);
    ZipPtr za = OpenZip(dir / "t.zip");
    ASSERT_TRUE(za);
    bool ok = false;
    const std::string got = ReadMember(za.get(), 0, nullptr, 0, ok);
    EXPECT_TRUE(ok) << zip_strerror(za.get());
    EXPECT_EQ(got.size(), size);
    EXPECT_EQ(got.find_first_not_of('\0'), std::string::npos);
}

} // namespace
