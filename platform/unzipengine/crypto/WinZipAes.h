// WinZip AES: keys from the password by PBKDF2-HMAC-SHA1 (1000 rounds, salted per member),
// AES in counter mode with WinZip's counter, an HMAC-SHA1 code over the encrypted data and a
// 2-byte password verifier. The key derivation is nettle's, AES and the HMAC are OpenSSL's;
// this layer only puts them together.
//
// The cipher and HMAC objects keep their OpenSSL contexts between members: one set per reading
// thread, so no lookup or lock is shared between threads once they exist. A context the
// library could not make, or not key, is a lack of memory (AllocationFaults.h can make it so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct evp_cipher_ctx_st;
struct evp_mac_ctx_st;

namespace crvx {

constexpr size_t kAesVerifierSize = 2;
constexpr size_t kAesCodeSize = 10;  // the first 10 bytes of the HMAC-SHA1
constexpr size_t kAesMaxKeySize = 32;
constexpr unsigned kAesIterations = 1000;

// By the strength byte of the AES extra field (1, 2, 3: 128, 192, 256 bits); 0 when unknown.
size_t AesKeySize(uint8_t strength);
size_t AesSaltSize(uint8_t strength);

// PBKDF2 with HMAC-SHA1, by nettle: its HMAC state lives on the stack of one call, so the
// object holds nothing and threads share nothing (OpenSSL's KDF copies and allocates contexts
// every round, which costs twice the time and contends between threads).
class Pbkdf2Sha1 {
public:
    // False for no rounds or no output.
    bool Derive(std::string_view password, const uint8_t* salt, size_t saltSize, unsigned iterations,
                uint8_t* out, size_t outSize);
};

// The keys of one member under one password.
struct AesKeys {
    size_t keySize = 0;
    uint8_t encryption[kAesMaxKeySize] = {};
    uint8_t authentication[kAesMaxKeySize] = {};
    uint8_t verifier[kAesVerifierSize] = {};
};

// Derives the keys; false when the key size is not one of AES's.
bool DeriveAesKeys(Pbkdf2Sha1& kdf, std::string_view password, const uint8_t* salt, size_t keySize,
                   AesKeys& keys);

// AES-CTR as WinZip counts: the counter block is a 16-byte little-endian number starting at
// 1 (OpenSSL's CTR mode counts big-endian), so the key stream is the counter blocks
// encrypted in ECB mode, made a batch at a time.
class WinZipAesCtr {
public:
    WinZipAesCtr();
    ~WinZipAesCtr();
    WinZipAesCtr(const WinZipAesCtr&) = delete;
    WinZipAesCtr& operator=(const WinZipAesCtr&) = delete;

    // Whether the cipher library could make its context (false: it had no memory).
    bool Made() const { return m_ctx != nullptr; }
    // Sets the key and starts the counter at 1. False when the library failed to key its
    // context, which for a key size of AES's means it had no memory.
    bool Init(const uint8_t* key, size_t keySize);
    // Decrypts (or encrypts: the same) n bytes from in to out, which may be the same buffer.
    // False when OpenSSL fails.
    bool Apply(const uint8_t* in, uint8_t* out, size_t n);

private:
    bool Refill();

    static constexpr size_t kBatch = 4096;  // bytes of key stream made at once
    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_ctx;
    uint64_t m_counter = 1;
    size_t m_used = kBatch;
    alignas(16) uint8_t m_counters[kBatch];
    alignas(16) uint8_t m_stream[kBatch];
};

// HMAC-SHA1.
class HmacSha1 {
public:
    static constexpr size_t kSize = 20;
    HmacSha1();
    ~HmacSha1();
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    // Whether the cipher library could make its context (false: it had no memory).
    bool Made() const { return m_ctx != nullptr; }
    // False when the library failed to key the context (no memory for it).
    bool Init(const uint8_t* key, size_t keySize);
    bool Update(const uint8_t* p, size_t n);
    bool Final(uint8_t (&out)[kSize]);

private:
    std::unique_ptr<evp_mac_ctx_st, void (*)(evp_mac_ctx_st*)> m_ctx;
};

// Compares the first kAesCodeSize bytes of a computed HMAC with the stored code, in constant
// time.
bool AesCodeMatches(const uint8_t (&computed)[HmacSha1::kSize], const uint8_t* stored);

}  // namespace crvx
