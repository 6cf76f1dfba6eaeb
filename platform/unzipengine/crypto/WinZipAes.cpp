#include "crypto/WinZipAes.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <string.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "system/AllocationFaults.h"
#include "crypto/CipherLibrary.h"

namespace crvx {

namespace {

// Fetched once per process (a fetch looks the algorithm up under the library's lock); the
// contexts made from them are per object. A fetch that failed (the library had no memory)
// is tried again by the next member that needs it.
std::mutex g_fetching;
EVP_MAC* g_hmac = nullptr;
EVP_CIPHER* g_aesEcb[3] = {};  // by key size: 16, 24, 32 bytes

EVP_MAC* Hmac()
{
    const CipherLibrary* c = Ciphers();
    std::lock_guard lock(g_fetching);
    if (!g_hmac && c)
        g_hmac = c->MacFetch(nullptr, "HMAC", nullptr);
    return g_hmac;
}
const EVP_CIPHER* AesEcb(size_t keySize)
{
    static const char* const kNames[] = {"AES-128-ECB", "AES-192-ECB", "AES-256-ECB"};
    if (keySize != 16 && keySize != 24 && keySize != 32)
        return nullptr;
    const size_t k = keySize / 8 - 2;
    const CipherLibrary* c = Ciphers();
    std::lock_guard lock(g_fetching);
    if (!g_aesEcb[k] && c)
        g_aesEcb[k] = c->CipherFetch(nullptr, kNames[k], nullptr);
    return g_aesEcb[k];
}

char kSha1[] = "SHA1";

}  // namespace

size_t AesKeySize(uint8_t strength)
{
    return strength >= 1 && strength <= 3 ? 8u + 8u * strength : 0;
}

size_t AesSaltSize(uint8_t strength)
{
    return AesKeySize(strength) / 2;
}

bool Pbkdf2Sha1::Derive(std::string_view password, const uint8_t* salt, size_t saltSize,
                        unsigned iterations, uint8_t* out, size_t outSize)
{
    // A caller's slip, refused rather than passed on: nettle asserts at least one round.
    const CipherLibrary* c = Ciphers();
    if (iterations == 0 || outSize == 0 || !c)
        return false;
    // An empty password or salt still gets a valid pointer: nettle copies from it.
    static const uint8_t kEmpty[1] = {0};
    // The keyed HMAC state is ours, so it is wiped after use.
    struct hmac_sha1_ctx mac;
    c->HmacSha1SetKey(&mac, password.size(),
                      password.empty() ? kEmpty : reinterpret_cast<const uint8_t*>(password.data()));
    c->Pbkdf2(&mac, reinterpret_cast<nettle_hash_update_func*>(c->HmacSha1Update),
              reinterpret_cast<nettle_hash_digest_func*>(c->HmacSha1Digest), SHA1_DIGEST_SIZE, iterations, saltSize,
              saltSize == 0 ? kEmpty : salt, outSize, out);
    explicit_bzero(&mac, sizeof mac);
    return true;
}

bool DeriveAesKeys(Pbkdf2Sha1& kdf, std::string_view password, const uint8_t* salt, size_t keySize,
                   AesKeys& keys)
{
    if (keySize != 16 && keySize != 24 && keySize != 32)
        return false;
    uint8_t material[2 * kAesMaxKeySize + kAesVerifierSize];
    const size_t total = 2 * keySize + kAesVerifierSize;
    if (!kdf.Derive(password, salt, keySize / 2, kAesIterations, material, total))
        return false;
    keys.keySize = keySize;
    std::memcpy(keys.encryption, material, keySize);
    std::memcpy(keys.authentication, material + keySize, keySize);
    std::memcpy(keys.verifier, material + 2 * keySize, kAesVerifierSize);
    explicit_bzero(material, sizeof material);
    return true;
}

static void FreeCipherCtx(evp_cipher_ctx_st* ctx)
{
    if (ctx)
        Ciphers()->CipherCtxFree(ctx);
}

static void FreeMacCtx(evp_mac_ctx_st* ctx)
{
    if (ctx)
        Ciphers()->MacCtxFree(ctx);
}

WinZipAesCtr::WinZipAesCtr()
    : m_ctx(Ciphers() && !faults::AllocationFails(faults::Site::Cipher) ? Ciphers()->CipherCtxNew() : nullptr,
            FreeCipherCtx)
{
}

WinZipAesCtr::~WinZipAesCtr()
{
    explicit_bzero(m_stream, sizeof m_stream);
}

bool WinZipAesCtr::Init(const uint8_t* key, size_t keySize)
{
    const EVP_CIPHER* cipher = AesEcb(keySize);
    m_counter = 1;
    m_used = kBatch;
    std::memset(m_counters, 0, sizeof m_counters);
    return m_ctx && cipher && !faults::AllocationFails(faults::Site::Cipher) &&
           Ciphers()->EncryptInit(m_ctx.get(), cipher, key, nullptr, nullptr) == 1 &&
           Ciphers()->CipherCtxSetPadding(m_ctx.get(), 0) == 1;
}

bool WinZipAesCtr::Refill()
{
    // Only the low 8 bytes of each block ever count (2^64 blocks are far beyond any member);
    // the high 8 stay zero from Init.
    for (size_t at = 0; at < kBatch; at += 16) {
        uint64_t c = m_counter++;
        for (size_t i = 0; i < 8; ++i, c >>= 8)
            m_counters[at + i] = static_cast<uint8_t>(c);
    }
    int produced = 0;
    if (Ciphers()->EncryptUpdate(m_ctx.get(), m_stream, &produced, m_counters, static_cast<int>(kBatch)) != 1 ||
        produced != static_cast<int>(kBatch))
        return false;
    m_used = 0;
    return true;
}

bool WinZipAesCtr::Apply(const uint8_t* in, uint8_t* out, size_t n)
{
    while (n > 0) {
        if (m_used == kBatch && !Refill())
            return false;
        const size_t k = std::min(n, kBatch - m_used);
        const uint8_t* s = m_stream + m_used;
        size_t i = 0;
        for (; i + 8 <= k; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, in + i, 8);
            std::memcpy(&b, s + i, 8);
            a ^= b;
            std::memcpy(out + i, &a, 8);
        }
        for (; i < k; ++i)
            out[i] = in[i] ^ s[i];
        in += k;
        out += k;
        n -= k;
        m_used += k;
    }
    return true;
}

static evp_mac_ctx_st* NewMacCtx()
{
    EVP_MAC* mac = Hmac();
    return mac && !faults::AllocationFails(faults::Site::Cipher) ? Ciphers()->MacCtxNew(mac) : nullptr;
}

HmacSha1::HmacSha1() : m_ctx(NewMacCtx(), FreeMacCtx)
{
    if (!m_ctx)
        return;
    // Spelled out as OSSL_PARAM_construct_utf8_string and _end would make them.
    const OSSL_PARAM params[] = {{OSSL_MAC_PARAM_DIGEST, OSSL_PARAM_UTF8_STRING, kSha1, sizeof kSha1 - 1, OSSL_PARAM_UNMODIFIED},
                                 {nullptr, 0, nullptr, 0, 0}};
    if (Ciphers()->MacCtxSetParams(m_ctx.get(), params) != 1)
        m_ctx.reset();
}

HmacSha1::~HmacSha1() = default;

bool HmacSha1::Init(const uint8_t* key, size_t keySize)
{
    return m_ctx && !faults::AllocationFails(faults::Site::Cipher) &&
           Ciphers()->MacInit(m_ctx.get(), key, keySize, nullptr) == 1;
}

bool HmacSha1::Update(const uint8_t* p, size_t n)
{
    return n == 0 || Ciphers()->MacUpdate(m_ctx.get(), p, n) == 1;
}

bool HmacSha1::Final(uint8_t (&out)[kSize])
{
    size_t length = 0;
    return Ciphers()->MacFinal(m_ctx.get(), out, &length, kSize) == 1 && length == kSize;
}

bool AesCodeMatches(const uint8_t (&computed)[HmacSha1::kSize], const uint8_t* stored)
{
    return Ciphers()->SameSecret(computed, stored, kAesCodeSize) != 0;
}

}  // namespace crvx
