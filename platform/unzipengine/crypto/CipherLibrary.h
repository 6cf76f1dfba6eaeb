// OpenSSL's libcrypto and nettle, loaded the first time a member needs AES: loading and
// relocating libcrypto, and nettle's probing of the CPU, cost more than a whole call with a
// few small plain members, so a call without an AES member never pays for them. Loaded once
// per process and never unloaded.
#pragma once

#include <cstddef>
#include <string>

#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <openssl/evp.h>

namespace crvx {

struct CipherLibrary {
    decltype(&::EVP_CIPHER_fetch) CipherFetch;
    decltype(&::EVP_CIPHER_CTX_new) CipherCtxNew;
    decltype(&::EVP_CIPHER_CTX_free) CipherCtxFree;
    decltype(&::EVP_CIPHER_CTX_set_padding) CipherCtxSetPadding;
    decltype(&::EVP_EncryptInit_ex2) EncryptInit;
    decltype(&::EVP_EncryptUpdate) EncryptUpdate;
    decltype(&::EVP_MAC_fetch) MacFetch;
    decltype(&::EVP_MAC_CTX_new) MacCtxNew;
    decltype(&::EVP_MAC_CTX_free) MacCtxFree;
    decltype(&::EVP_MAC_CTX_set_params) MacCtxSetParams;
    decltype(&::EVP_MAC_init) MacInit;
    decltype(&::EVP_MAC_update) MacUpdate;
    decltype(&::EVP_MAC_final) MacFinal;
    decltype(&::nettle_hmac_sha1_set_key) HmacSha1SetKey;
    decltype(&::nettle_hmac_sha1_update) HmacSha1Update;
    decltype(&::nettle_hmac_sha1_digest) HmacSha1Digest;
    decltype(&::nettle_pbkdf2) Pbkdf2;
    decltype(&::nettle_memeql_sec) SameSecret;  // constant time
};

// The library, or null with why it could not be loaded in *why (when given).
const CipherLibrary* Ciphers(std::string* why = nullptr);

}  // namespace crvx
