// The engine's cipher layer on its own: known answers for its primitives, members written by
// independent writers (libzip, 7-Zip, our builder), and the decryption pipeline's contract.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "directory/ZipFields.h"
#include "crypto/DecryptingInput.h"
#include "crypto/WinZipAes.h"
#include "crypto/ZipCrypto.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace crvx;
namespace fs = std::filesystem;

std::string FromHex(std::string_view hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

std::string Text(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// ---- PBKDF2-HMAC-SHA1 -------------------------------------------------------------------

struct Pbkdf2Case {
    const char* label;
    std::string password, salt;
    unsigned iterations;
    const char* hex;
};

class Pbkdf2Vectors : public ::testing::TestWithParam<Pbkdf2Case> {};

TEST_P(Pbkdf2Vectors, MatchTheRfc6070Answers)
{
    const Pbkdf2Case& c = GetParam();
    const std::string expected = FromHex(c.hex);
    std::string out(expected.size(), '\0');
    Pbkdf2Sha1 kdf;
    ASSERT_TRUE(kdf.Derive(c.password, Bytes(c.salt), c.salt.size(), c.iterations,
                           reinterpret_cast<uint8_t*>(out.data()), out.size()));
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc6070, Pbkdf2Vectors,
    ::testing::Values(
        Pbkdf2Case{"OneRound", "password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        Pbkdf2Case{"TwoRounds", "password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        Pbkdf2Case{"Rounds4096", "password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
        Pbkdf2Case{"LongerThanOneBlock", "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
                   "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        Pbkdf2Case{"WithNulBytes", std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
                   "56fa6aa75548099dcc37d7f03425e0c3"}),
    [](const auto& info) { return std::string(info.param.label); });

// The same context derives one member after another: nothing of the last one is kept.
TEST(Pbkdf2Sha1, ContextIsReusedWithoutCarryingOver)
{
    Pbkdf2Sha1 kdf;
    uint8_t first[20], other[20], again[20];
    ASSERT_TRUE(kdf.Derive("password", Bytes("salt"), 4, 2, first, sizeof first));
    ASSERT_TRUE(kdf.Derive("another", Bytes("pepper"), 6, 3, other, sizeof other));
    ASSERT_TRUE(kdf.Derive("password", Bytes("salt"), 4, 2, again, sizeof again));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again), 20), FromHex("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"));
    EXPECT_NE(std::memcmp(first, other, 20), 0);
}

// No rounds or no output is refused with false, not passed on to the library (which aborts on
// no rounds); an empty password or salt still derives.
TEST(Pbkdf2Sha1, RefusesNoRoundsOrNoOutputAndTakesEmptyInputs)
{
    Pbkdf2Sha1 kdf;
    uint8_t out[20] = {};
    EXPECT_FALSE(kdf.Derive("password", Bytes("salt"), 4, 0, out, sizeof out));
    EXPECT_FALSE(kdf.Derive("password", Bytes("salt"), 4, 1, out, 0));
    // Python's hashlib.pbkdf2_hmac('sha1', b'', b'', 1) and ('sha1', b'', b'salt', 2).
    ASSERT_TRUE(kdf.Derive({}, nullptr, 0, 1, out, sizeof out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 20), FromHex("1e437a1c79d75be61e91141dae20affc4892cc99"));
    ASSERT_TRUE(kdf.Derive("", Bytes("salt"), 4, 2, out, sizeof out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 20), FromHex("133a4ce837b4d2521ee2bf03e11c71ca794e0797"));
}

// ---- AES-CTR with WinZip's counter ---------------------------------------------------------

// Key 00 01 .. 1f; the answers are the counter blocks 1, 2 and 256 (little-endian) encrypted
// by `openssl enc -aes-256-ecb`: a big-endian counter or one from 0 gives other bytes.
TEST(WinZipAesCtr, KeyStreamCountsLittleEndianFromOne)
{
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i);
    WinZipAesCtr ctr;
    ASSERT_TRUE(ctr.Init(key, sizeof key));
    std::vector<uint8_t> stream(256 * 16, 0);
    ASSERT_TRUE(ctr.Apply(stream.data(), stream.data(), stream.size()));
    auto block = [&](size_t i) { return std::string(reinterpret_cast<char*>(stream.data()) + 16 * i, 16); };
    EXPECT_EQ(block(0), FromHex("c7b519846a11411cd6ac07cb03f801a8"));
    EXPECT_EQ(block(1), FromHex("4ef4b88bebd54953c37ffaf66efaca7b"));
    EXPECT_EQ(block(255), FromHex("05d9592cefc7834bf69776614868a151"));
}

// Pieces of any size, across the batch and block boundaries, give the stream of one piece;
// Init starts the counter again.
TEST(WinZipAesCtr, PiecesOfAnySizeGiveTheSameStream)
{
    const std::string plain = Text(100000, 1);
    uint8_t key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    WinZipAesCtr ctr;
    ASSERT_TRUE(ctr.Init(key, sizeof key));
    std::string whole(plain.size(), '\0');
    ASSERT_TRUE(ctr.Apply(Bytes(plain), reinterpret_cast<uint8_t*>(whole.data()), plain.size()));
    EXPECT_NE(whole, plain);
    for (std::vector<size_t> pieces : {std::vector<size_t>{1, 15, 16, 17}, std::vector<size_t>{4095, 1, 4097},
                                       std::vector<size_t>{4096, 4096, 3}, std::vector<size_t>{70001}}) {
        ASSERT_TRUE(ctr.Init(key, sizeof key));
        std::string out = plain;
        size_t at = 0, k = 0;
        while (at < out.size()) {
            const size_t n = std::min(pieces[k++ % pieces.size()], out.size() - at);
            auto* p = reinterpret_cast<uint8_t*>(out.data()) + at;
            ASSERT_TRUE(ctr.Apply(p, p, n));  // in place, as the reader does it
            at += n;
        }
        EXPECT_TRUE(out == whole) << "pieces from " << pieces.front();
    }
}

TEST(WinZipAesCtr, RefusesKeysOfOtherSizes)
{
    uint8_t key[33] = {};
    WinZipAesCtr ctr;
    for (size_t size : {0u, 8u, 20u, 33u})
        EXPECT_FALSE(ctr.Init(key, size)) << size;
}

// ---- WinZip AES members of independent writers ---------------------------------------------

// The data of the first member of an archive, as it lies after its local header; a header
// that leaves its size to a data descriptor gives packedIfUnknown bytes.
std::string FirstMemberData(const std::string& zip, uint16_t* flags = nullptr, uint16_t* dosTime = nullptr,
                            uint32_t* crc = nullptr, size_t packedIfUnknown = 0)
{
    EXPECT_EQ(Get32(zip.data()), 0x04034b50u);
    const size_t nameLength = Get16(zip.data() + 26), extraLength = Get16(zip.data() + 28);
    if (flags)
        *flags = Get16(zip.data() + 6);
    if (dosTime)
        *dosTime = Get16(zip.data() + 10);
    if (crc)
        *crc = Get32(zip.data() + 14);
    const size_t packed = (Get16(zip.data() + 6) & 0x08) ? packedIfUnknown : Get32(zip.data() + 18);
    return zip.substr(30 + nameLength + extraLength, packed);
}

// Decrypts a WinZip AES member's data (salt, verifier, data, code) as the reader does;
// empty on a wrong verifier or code.
std::string OpenAes(const std::string& data, const std::string& password, size_t keySize, bool* codeMatched)
{
    const size_t saltSize = keySize / 2;
    Pbkdf2Sha1 kdf;
    AesKeys keys;
    EXPECT_TRUE(DeriveAesKeys(kdf, password, Bytes(data), keySize, keys));
    *codeMatched = false;
    if (std::memcmp(keys.verifier, data.data() + saltSize, 2) != 0)
        return {};
    std::string encrypted = data.substr(saltSize + 2, data.size() - saltSize - 2 - kAesCodeSize);
    HmacSha1 mac;
    uint8_t code[HmacSha1::kSize];
    EXPECT_TRUE(mac.Init(keys.authentication, keySize) && mac.Update(Bytes(encrypted), encrypted.size()) &&
                mac.Final(code));
    *codeMatched = AesCodeMatches(code, Bytes(data) + data.size() - kAesCodeSize);
    WinZipAesCtr ctr;
    EXPECT_TRUE(ctr.Init(keys.encryption, keySize));
    auto* p = reinterpret_cast<uint8_t*>(encrypted.data());
    EXPECT_TRUE(ctr.Apply(p, p, encrypted.size()));
    return encrypted;
}

struct AesWriterCase {
    const char* label;
    testzip::Crypto crypto;
    size_t keySize;
};

class AesOfLibzip : public ::testing::TestWithParam<AesWriterCase> {};

// Stored members, so the decrypted bytes are the content; beyond 2^16 blocks, so every
// counter byte that a real member reaches is exercised.
TEST_P(AesOfLibzip, DecryptsAndAuthenticates)
{
    const AesWriterCase& c = GetParam();
    const std::string content = Text((1u << 20) + 100, 2);
    testzip::Archive zip;
    zip.Add(testzip::File("a", content).With(testzip::Method::Stored).Encrypt(c.crypto, "Secret-42"));
    const std::string data = FirstMemberData(zip.Bytes());
    ASSERT_EQ(data.size(), content.size() + c.keySize / 2 + 2 + kAesCodeSize);
    bool codeMatched = false;
    EXPECT_TRUE(OpenAes(data, "Secret-42", c.keySize, &codeMatched) == content);
    EXPECT_TRUE(codeMatched);
    std::string altered = data;
    altered[data.size() / 2] ^= 1;
    EXPECT_FALSE(OpenAes(altered, "Secret-42", c.keySize, &codeMatched) == content);
    EXPECT_FALSE(codeMatched) << "a flipped bit must fail the authentication code";
}

INSTANTIATE_TEST_SUITE_P(Strengths, AesOfLibzip,
                         ::testing::Values(AesWriterCase{"Aes128", testzip::Crypto::Aes128, 16},
                                           AesWriterCase{"Aes192", testzip::Crypto::Aes192, 24},
                                           AesWriterCase{"Aes256", testzip::Crypto::Aes256, 32}),
                         [](const auto& info) { return std::string(info.param.label); });

// Runs 7-Zip on one file; the archive's bytes, or empty when 7-Zip is missing.
std::string SevenZip(const fs::path& dir, const std::string& content, const std::string& encryption)
{
    if (std::system("command -v 7zz >/dev/null 2>&1") != 0)
        return {};
    testzip::WriteBytes(dir / "file.txt", content);
    const std::string command = "cd '" + dir.string() + "' && 7zz a -tzip -mm=Copy -mem=" + encryption +
                                " -pSecret-42 seven.zip file.txt >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(dir / "seven.zip", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WinZipAes, OpensAMemberWrittenBy7Zip)
{
    testzip::ScratchDir dir("crypto7z");
    const std::string content = Text(70000, 3);
    const std::string zip = SevenZip(dir.Path(), content, "AES256");
    if (zip.empty())
        GTEST_SKIP() << "7zz is not installed (scripts/setup installs it)";
    uint16_t flags = 0;
    const std::string data = FirstMemberData(zip, &flags);
    EXPECT_EQ(flags & 1, 1);
    bool codeMatched = false;
    EXPECT_TRUE(OpenAes(data, "Secret-42", 32, &codeMatched) == content);
    EXPECT_TRUE(codeMatched);
}

// The fixture of the engine tests where a wrong password passes the check value: it must
// really collide under its salt, or those tests prove nothing.
TEST(WinZipAes, ChanceFixtureCollidesUnderItsSalt)
{
    const std::string salt = "Corvex-fixed-slt";
    Pbkdf2Sha1 kdf;
    AesKeys right, chance;
    ASSERT_TRUE(DeriveAesKeys(kdf, "right one", Bytes(salt), 32, right));
    ASSERT_TRUE(DeriveAesKeys(kdf, "chance-64565", Bytes(salt), 32, chance));
    EXPECT_EQ(std::memcmp(right.verifier, chance.verifier, 2), 0);
    EXPECT_NE(std::memcmp(right.encryption, chance.encryption, 32), 0);
    EXPECT_NE(std::memcmp(right.authentication, chance.authentication, 32), 0);
}

// ---- ZipCrypto --------------------------------------------------------------------------

struct ZipCryptoCase {
    const char* label;
    bool sevenZip;
    bool dataDescriptor;
};

class ZipCryptoWriters : public ::testing::TestWithParam<ZipCryptoCase> {};

TEST_P(ZipCryptoWriters, DecryptsAndTheCheckByteSortsOutWrongPasswords)
{
    const ZipCryptoCase& c = GetParam();
    testzip::ScratchDir dir("zipcrypto");
    const std::string content = Text(50000, 4);
    std::string zip;
    if (c.sevenZip) {
        zip = SevenZip(dir.Path(), content, "ZipCrypto");
        if (zip.empty())
            GTEST_SKIP() << "7zz is not installed (scripts/setup installs it)";
    } else {
        testzip::Member m = testzip::File("a", content).With(testzip::Method::Stored);
        m.Encrypt(testzip::Crypto::ZipCrypto, "Secret-42");
        m.dataDescriptor = c.dataDescriptor;
        testzip::Archive a;
        a.Add(m);
        zip = a.Bytes();
    }
    uint16_t flags = 0, dosTime = 0;
    uint32_t crc = 0;
    std::string data = FirstMemberData(zip, &flags, &dosTime, &crc, content.size() + ZipCrypto::kHeaderSize);
    if (flags & 0x08)
        crc = testzip::Crc32(content);  // the local header leaves it to the descriptor
    ASSERT_EQ(data.size(), content.size() + ZipCrypto::kHeaderSize);
    const uint8_t check = static_cast<uint8_t>((flags & 0x08) ? dosTime >> 8 : crc >> 24);

    ZipCrypto keys("Secret-42");
    ASSERT_TRUE(keys.OpenHeader(Bytes(data), check));
    std::string plain(content.size(), '\0');
    keys.Decrypt(Bytes(data) + ZipCrypto::kHeaderSize, reinterpret_cast<uint8_t*>(plain.data()), plain.size());
    EXPECT_TRUE(plain == content);

    // One wrong password in 256 passes the check byte: of 64 hardly any may.
    int passed = 0;
    for (int i = 0; i < 64; ++i)
        passed += ZipCrypto("wrong-" + std::to_string(i)).OpenHeader(Bytes(data), check);
    EXPECT_LT(passed, 6);
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipCryptoWriters,
                         ::testing::Values(ZipCryptoCase{"OurBuilder", false, false},
                                           ZipCryptoCase{"OurBuilderWithDataDescriptor", false, true},
                                           ZipCryptoCase{"SevenZip", true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The decryption pipeline ------------------------------------------------------------

// A member's bytes in memory, failing at a given position when asked to.
class MemoryInput : public RawInput {
public:
    MemoryInput(std::string bytes, size_t failAt = std::string::npos) : m_bytes(std::move(bytes)), m_failAt(failAt) {}
    long Read(uint8_t* p, size_t n) override
    {
        if (m_at >= m_failAt)
            return -1;
        n = std::min({n, m_bytes.size() - m_at, m_failAt - m_at});
        std::memcpy(p, m_bytes.data() + m_at, n);
        m_at += n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return "read error: injected"; }
    size_t Position() const { return m_at; }

private:
    std::string m_bytes;
    size_t m_failAt;
    size_t m_at = 0;
};

struct PipelineCase {
    const char* label;
    size_t size;       // encrypted bytes; from 4 MiB on they are pipelined
    size_t readFirst;  // what the decoder reads before it stops
};

class DecryptionPipeline : public ::testing::TestWithParam<PipelineCase> {};

// The decoder may stop early; Drain still shows every encrypted byte, in order, to the
// authentication step and leaves the input right after them (where AES keeps its code).
TEST_P(DecryptionPipeline, DecryptsAndAuthenticatesEveryByte)
{
    const PipelineCase& c = GetParam();
    const std::string encrypted = Text(c.size, 5), trailer = "0123456789";
    MemoryInput raw(encrypted + trailer);
    uLong seen = crc32(0, nullptr, 0);
    size_t seenBytes = 0;
    auto in = DecryptingInput::For(
        raw, encrypted.size(),
        [](const uint8_t* from, uint8_t* to, size_t n) {
            for (size_t i = 0; i < n; ++i)
                to[i] = from[i] ^ 0x5A;
            return true;
        },
        [&](const uint8_t* p, size_t n) {
            seen = crc32(seen, p, static_cast<uInt>(n));
            seenBytes += n;
            return true;
        });
    std::string plain;
    std::vector<uint8_t> buffer(77777);
    while (plain.size() < c.readFirst) {
        const long got = in->Read(buffer.data(), buffer.size());
        ASSERT_GT(got, 0);
        plain.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(got));
    }
    ASSERT_TRUE(in->Drain()) << in->Error();
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(static_cast<char>(plain[i] ^ 0x5A), encrypted[i]) << "at " << i;
    EXPECT_EQ(seenBytes, encrypted.size());
    EXPECT_EQ(seen, crc32(0, Bytes(encrypted), static_cast<uInt>(encrypted.size())));
    EXPECT_EQ(raw.Position(), encrypted.size()) << "the code after the data is left to the caller";
}

INSTANTIATE_TEST_SUITE_P(Forms, DecryptionPipeline,
                         ::testing::Values(PipelineCase{"InlineReadWhole", 100000, 100000},
                                           PipelineCase{"InlineStoppedEarly", 100000, 1000},
                                           PipelineCase{"PipelinedReadWhole", 9u << 20, 9u << 20},
                                           PipelineCase{"PipelinedStoppedEarly", 9u << 20, 1000},
                                           PipelineCase{"PipelinedNotReadAtAll", 5u << 20, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// A read failure reaches the decoder as a failed read with its reason, and Drain fails too.
TEST(DecryptionPipeline, ReadFailureReachesTheDecoderAndDrain)
{
    for (size_t size : {size_t{100000}, size_t{6u << 20}}) {
        MemoryInput raw(Text(size, 6), size / 2);
        auto in = DecryptingInput::For(
            raw, size, [](const uint8_t* from, uint8_t* to, size_t n) { return std::memmove(to, from, n), true; },
            [](const uint8_t*, size_t) { return true; });
        std::vector<uint8_t> buffer(65536);
        long got;
        size_t total = 0;
        while ((got = in->Read(buffer.data(), buffer.size())) > 0)
            total += static_cast<size_t>(got);
        EXPECT_EQ(got, -1) << size;
        EXPECT_LE(total, size / 2);
        EXPECT_NE(in->Error().find("injected"), std::string::npos) << in->Error();
        EXPECT_FALSE(in->Drain());
    }
}

// A failing cipher or authentication step is reported, not taken for data.
TEST(DecryptionPipeline, FailingStepsAreReported)
{
    for (size_t size : {size_t{100000}, size_t{6u << 20}}) {
        MemoryInput raw(Text(size, 7));
        auto cipherFails = DecryptingInput::For(
            raw, size, [](const uint8_t*, uint8_t*, size_t) { return false; }, {});
        uint8_t buffer[1024];
        EXPECT_EQ(cipherFails->Read(buffer, sizeof buffer), -1) << size;
        EXPECT_FALSE(cipherFails->Error().empty());

        MemoryInput raw2(Text(size, 7));
        auto authFails = DecryptingInput::For(
            raw2, size, [](const uint8_t* from, uint8_t* to, size_t n) { return std::memmove(to, from, n), true; },
            [](const uint8_t*, size_t) { return false; });
        EXPECT_FALSE(authFails->Drain()) << size;
    }
}

}  // namespace
